#pragma once

#include "base/Settings.h"
#include "journals/MailingSummary.h"

#include <QDialog>
#include <string>

class QChartView;
class QSettings;

namespace vexlor {
class Operator;
} // namespace vexlor

namespace vexlor::desktop {

// "Итоги рассылки": the figures of one mailing, a pie of what became of its numbers, the messages sent per
// hour as bars, and the figures saved as a picture or a CSV file.
// objectName "formMailingSummary", by which the tests and the accessibility check find it.
class MailingSummaryWindow : public QDialog {
    Q_OBJECT
public:
    MailingSummaryWindow(Operator& op, QSettings& windowMemory, MailingSummary summary, CsvEncoding encoding,
                         QWidget* parent = nullptr);

    // Reads the mailing's figures off the window and shows them modally; a mailing without records is
    // said instead. The send journal (its current row's mailing) and the mailing window (its run) open it.
    static void ShowSummary(QWidget* parent, Operator& op, QSettings& windowMemory, CsvEncoding encoding,
                            const std::string& listName, const std::string& startTime);

    const MailingSummary& Summary() const { return m_summary; }

    // "Сохранить как PNG": both charts with the figures in one picture.
    void SavePicture();
    // "Сохранить в CSV-файл": the figures and the hours.
    void SaveCsv();

private:
    QWidget* BuildFigures();
    QChartView* BuildOutcomeChart();
    QChartView* BuildHourlyChart();

    Operator& m_op;
    QSettings& m_windowMemory;
    MailingSummary m_summary;
    CsvEncoding m_encoding;
    QWidget* m_picture = nullptr; // what the PNG shows
};

} // namespace vexlor::desktop

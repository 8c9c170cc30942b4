#pragma once

#include "lists/NumberGrid.h"

#include <QObject>
#include <atomic>
#include <memory>
#include <string>
#include <thread>

namespace vexlor::desktop {

// Counts, on a thread of its own, the most SMS any row of a list takes with a template, so that a list
// of many thousand rows does not hold up typing. A new count replaces the one in progress; only the
// latest one reports, by a queued call. The thread never asks anything: a replaced or destroyed counter
// stops it and joins it at once.
class ListPartsCounter : public QObject {
    Q_OBJECT
public:
    explicit ListPartsCounter(QObject* parent = nullptr);
    ~ListPartsCounter() override;

    // Counts over a copy of the grid and the template.
    void Count(NumberGrid grid, std::string tmpl);
    bool IsCounting() const { return m_counting; }

signals:
    void counted(int mostParts);

private:
    void StopWorker();

    std::thread m_worker;
    std::shared_ptr<std::atomic<bool>> m_cancel;
    unsigned m_generation = 0;
    bool m_counting = false;
};

} // namespace vexlor::desktop

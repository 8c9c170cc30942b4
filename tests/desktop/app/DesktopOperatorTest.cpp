// The desktop operator's boxes (caption, icon, text, buttons, preselected button) and errors that end a
// worker thread.
#include "desktop/app/DesktopOperator.h"

#include "base/ExceptionLog.h"
#include "desktop/LiteralText.h"
#include "desktop/app/Application.h"
#include "desktop/app/QtText.h"
#include "desktop/app/QueuedOperator.h"
#include "support/desktop/WindowTest.h"

#include <QAbstractButton>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <functional>
#include <thread>

using vexlor::Answer;
using vexlor::MessageIcon;
using vexlor::Question;
using vexlor::QuestionButtons;
using vexlor::desktop::DesktopOperator;
using vexlor::desktop::ToQt;

namespace {

// Filled from inside the open box and read by the test once the operator's call has returned. The
// defaults (no icon, no button, not literal) are values no test expects, so a box that never
// opened fails the comparisons.
struct SeenBox {
    QString caption;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton preselected = QMessageBox::NoButton;
    bool laidOutAsLiteralText = false;
};

// Looks the text label up by the object name Qt gives it inside a message box. When no such label
// is found the result is false, so the test fails instead of dereferencing null.
bool LaidOutAsLiteralText(const QMessageBox& box) {
    const auto* label = box.findChild<QLabel*>("qt_msgbox_label");
    return label != nullptr && vexlor::test::LaidOutAsLiteralText(*label);
}

// When the next box opens: records it and presses `press` (or the preselected button with Enter).
void AnswerNextBox(SeenBox& seen, std::optional<QMessageBox::StandardButton> press) {
    // The handler runs later, inside the call that opens the box, so this must be called before
    // that call. `seen` is held by reference and must outlive the box; `press` is copied because
    // this function has returned by then.
    vexlor::test::WhenModal<QMessageBox>([&seen, press](QMessageBox* box) {
        seen.caption = box->windowTitle();
        seen.text = box->text();
        seen.icon = box->icon();
        seen.buttons = box->standardButtons();
        // Turns the default button's pointer into its enum value, which stays valid after the box
        // is gone.
        seen.preselected = box->standardButton(box->defaultButton());
        // Measured before the button is pressed, while the label is still laid out in the open
        // box.
        seen.laidOutAsLiteralText = LaidOutAsLiteralText(*box);
        // A click names its button directly and ignores the preselection; Enter goes through the
        // default button, so it also proves that the preselection works.
        if (press)
            box->button(*press)->click();
        else
            QTest::keyClick(box, Qt::Key_Return);
    });
}

// Kept out of line so that the function has a stack frame of its own: workerThreadError looks for
// its name in the exception log.
[[gnu::noinline]] void WorkerFails() {
    throw std::runtime_error("Worker lost the port");
}

} // namespace

class DesktopOperatorTest : public QObject {
    Q_OBJECT
public:
    explicit DesktopOperatorTest(vexlor::test::WindowTestEnvironment& env) : m_env(env) {}

private:
    vexlor::test::WindowTestEnvironment& m_env;

private slots:
    void messages_data() {
        // The enums travel as int and are cast back in messages(); QFETCH must name the same type
        // as the column.
        QTest::addColumn<int>("icon");
        QTest::addColumn<int>("boxIcon");
        QTest::newRow("error") << int(MessageIcon::Error) << int(QMessageBox::Critical);
        QTest::newRow("warning") << int(MessageIcon::Warning) << int(QMessageBox::Warning);
        QTest::newRow("information") << int(MessageIcon::Information) << int(QMessageBox::Information);
    }
    void messages() {
        QFETCH(int, icon);
        QFETCH(int, boxIcon);
        DesktopOperator op;
        SeenBox seen;
        AnswerNextBox(seen, std::nullopt);
        // The lone \r must arrive in the box as \n, so the text shows on two lines.
        op.ShowMessage("Первая строка\rвторая", "Внимание", MessageIcon(icon));
        QCOMPARE(seen.caption, QString("Внимание"));
        QCOMPARE(seen.text, QString("Первая строка\nвторая"));
        QCOMPARE(int(seen.icon), boxIcon);
        QCOMPARE(seen.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    }

    void questions_data() {
        QTest::addColumn<int>("buttons");
        QTest::addColumn<int>("preselected");
        QTest::addColumn<int>("press"); // -1: Enter on the preselected button
        QTest::addColumn<int>("answer");
        QTest::newRow("No preselected, Enter")
            << int(QuestionButtons::YesNo) << int(Answer::No) << -1 << int(Answer::No);
        QTest::newRow("Yes preselected, Enter")
            << int(QuestionButtons::YesNo) << int(Answer::Yes) << -1 << int(Answer::Yes);
        QTest::newRow("No preselected, Yes pressed")
            << int(QuestionButtons::YesNo) << int(Answer::No) << int(QMessageBox::Yes) << int(Answer::Yes);
        QTest::newRow("Cancel preselected")
            << int(QuestionButtons::YesNoCancel) << int(Answer::Cancel) << -1 << int(Answer::Cancel);
        // The pressed button differs from the preselected one, so an operator that merely returned
        // the preselection would give Yes and fail here.
        QTest::newRow("three buttons, No pressed") << int(QuestionButtons::YesNoCancel) << int(Answer::Yes)
                                                   << int(QMessageBox::No) << int(Answer::No);
    }
    void questions() {
        QFETCH(int, buttons);
        QFETCH(int, preselected);
        QFETCH(int, press);
        QFETCH(int, answer);
        DesktopOperator op;
        SeenBox seen;
        // A row's -1 becomes an empty option and so Enter; any other value is the button to click.
        AnswerNextBox(seen, press < 0 ? std::nullopt : std::optional(QMessageBox::StandardButton(press)));
        const Answer given = op.Ask(Question{"Продолжить?", "Вопрос", QuestionButtons(buttons),
                                             Answer(preselected), MessageIcon::Question});
        QCOMPARE(int(given), answer);
        QCOMPARE(seen.caption, QString("Вопрос"));
        QCOMPARE(seen.icon, QMessageBox::Question);
        // The whole set is compared, so a Cancel offered with a plain Yes/No question fails as
        // well as a missing one.
        QMessageBox::StandardButtons expected = QMessageBox::Yes | QMessageBox::No;
        if (QuestionButtons(buttons) == QuestionButtons::YesNoCancel)
            expected |= QMessageBox::Cancel;
        QCOMPARE(seen.buttons, expected);
        const QMessageBox::StandardButton expectedDefault =
            Answer(preselected) == Answer::Yes  ? QMessageBox::Yes
            : Answer(preselected) == Answer::No ? QMessageBox::No
                                                : QMessageBox::Cancel;
        // Recorded before the press, so it holds whatever the answer: with No preselected and Yes
        // pressed, this is No while `given` is Yes.
        QCOMPARE(seen.preselected, expectedDefault);
    }

    // Messages and questions carry list names, file names and modem answers: they show as typed.
    void textsShowAsTyped() {
        // Starts with a tag, so a label left to detect the format itself would take it for rich
        // text.
        const std::string text = "<h1>Список \"<img src=x>Клиенты\" не найден.";
        DesktopOperator op;
        SeenBox shown;
        AnswerNextBox(shown, std::nullopt);
        op.ShowMessage(text, "Ошибка", MessageIcon::Error);
        QCOMPARE(shown.text, ToQt(text));
        // The comparison of texts cannot show this: text() returns the same string whether the
        // label renders the markup or not. Only the layout tells.
        QVERIFY(shown.laidOutAsLiteralText);
        SeenBox asked;
        AnswerNextBox(asked, QMessageBox::No);
        op.Ask(Question{text, "Вопрос", QuestionButtons::YesNo, Answer::No, MessageIcon::Question});
        QVERIFY(asked.laidOutAsLiteralText);
        SeenBox error; // the program's error box: an error names files, lists and modem answers
        AnswerNextBox(error, std::nullopt);
        vexlor::desktop::Application::ReportError(text);
        QCOMPARE(error.text, ToQt(text));
        QVERIFY(error.laidOutAsLiteralText);
    }

    // A worker thread asks through the operator, carried over by a queued operator as the workers' are:
    // the box opens on the user-interface thread while the worker waits for the answer.
    void questionFromWorker() {
        DesktopOperator op;
        QObject window;
        vexlor::desktop::QueuedOperator queued(op, &window);
        SeenBox seen;
        AnswerNextBox(seen, QMessageBox::Yes);
        std::optional<Answer> answer;
        std::thread worker([&] {
            answer = queued.Ask(Question{"Из потока?", "Вопрос", QuestionButtons::YesNo, Answer::No});
        });
        // The wait runs this thread's event loop, where the box opens and is answered. Joining
        // first would block both threads: the worker waits for an answer that only this thread can
        // give.
        QTRY_VERIFY(answer.has_value());
        worker.join();
        QCOMPARE(*answer, Answer::Yes);
        QCOMPARE(seen.text, QString("Из потока?"));
    }

    // An error that ends a worker thread reaches the same box and log as one on the event loop.
    void workerThreadError() {
        QStringList boxes;
        vexlor::desktop::Application::SetErrorBox(
            [&](const QString& caption, const QString& text) { boxes << caption << text; });
        // Switched on before the worker throws, and off again below because the setting outlives
        // this test.
        vexlor::SetExceptionTracking(true);
        std::thread worker([] {
            try {
                WorkerFails();
            } catch (...) {
                // Must be called inside the handler, where the exception is still current. An
                // exception that left the thread's function would end the whole program.
                vexlor::desktop::Application::ReportCurrentException();
            }
        });
        worker.join();
        // One report adds two entries, caption then text, so a size of 2 means exactly one box.
        // The wait keeps the event loop running for a report handed over from the worker.
        QTRY_COMPARE(boxes.size(), 2);
        vexlor::SetExceptionTracking(false);
        // The replacement box refers to the local `boxes`, so it is taken out before the list goes
        // out of scope.
        vexlor::desktop::Application::SetErrorBox(nullptr);
        QCOMPARE(boxes[0], QString("Рассылка и прием СМС"));
        // The box closes the sentence with a full stop, while the log below keeps the exception's
        // own words, followed directly by the line end.
        QCOMPARE(boxes[1], QString("Worker lost the port."));
        QFile log(m_env.DataDir() + "/exceptions.log");
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QString content = QString::fromUtf8(log.readAll());
        QVERIFY2(content.contains("Worker lost the port\r\n"), qPrintable(content));
        QVERIFY2(content.contains("WorkerFails"), qPrintable(content));
    }
};

VEXLOR_WINDOW_TEST_MAIN(DesktopOperatorTest)

#include "DesktopOperatorTest.moc"

// Qt's standard buttons and dialogs speak Russian whatever the locale, and the mailing's three-way
// question has buttons that say what they do.
#include "desktop/app/Application.h"
#include "desktop/app/DesktopOperator.h"
#include "mailing/MailingTexts.h"
#include "support/TempDir.h"
#include "support/desktop/WindowTest.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <unistd.h>

using vexlor::Answer;
using vexlor::MessageIcon;
using vexlor::Question;
using vexlor::QuestionButtons;
using vexlor::desktop::Application;
using vexlor::desktop::DesktopOperator;

namespace {

Application& App() {
    return *static_cast<Application*>(qApp);
}

// Runs `look` on the next modal window once it is up, on a turn of the event loop.
void WhenModalUp(std::function<void(QWidget*)> look, int turnsLeft = 5000) {
    QTimer::singleShot(1, [look = std::move(look), turnsLeft]() mutable {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr) {
            if (turnsLeft > 0)
                WhenModalUp(std::move(look), turnsLeft - 1);
            return;
        }
        look(modal);
    });
}

QString Words(const QAbstractButton* button) {
    return button == nullptr ? QString("<none>") : button->text().remove('&');
}

// The words on a question box's Yes, No and Cancel buttons; presses `press`, or Enter when it is empty.
struct SeenButtons {
    QString yes, no, cancel;
};
void AnswerBox(SeenButtons& seen, QString press) {
    WhenModalUp([&seen, press](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        QVERIFY(box != nullptr);
        seen = {Words(box->button(QMessageBox::Yes)), Words(box->button(QMessageBox::No)),
                Words(box->button(QMessageBox::Cancel))};
        if (press.isEmpty()) {
            QTest::keyClick(box, Qt::Key_Return);
            return;
        }
        for (QAbstractButton* button : box->buttons())
            if (Words(button) == press) {
                button->click();
                return;
            }
        box->reject();
    });
}

// What the program writes on the standard error while `work` runs.
std::string StandardErrorOf(const std::function<void()>& work) {
    vexlor::test::TempDir dir;
    const std::string file = (dir.Path() / "stderr.txt").string();
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    const int redirected = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(redirected, STDERR_FILENO);
    close(redirected);
    work();
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

class RussianTextsTest : public QObject {
    Q_OBJECT
public:
    explicit RussianTextsTest(vexlor::test::WindowTestEnvironment& env) : m_env(env) {}

private:
    vexlor::test::WindowTestEnvironment& m_env;

private slots:
    // A question of the program without words of its own shows Qt's standard buttons, in Russian.
    void standardButtonsAreRussian() {
        DesktopOperator op;
        SeenButtons seen;
        AnswerBox(seen, "Нет");
        const Answer answer = op.Ask(Question{"Будет удалено записей: 3.\rВы уверены, что хотите удалить?",
                                              vexlor::kCaptionQuestion, QuestionButtons::YesNoCancel,
                                              Answer::No, MessageIcon::Question});
        QCOMPARE(seen.yes, QString("Да"));
        QCOMPARE(seen.no, QString("Нет"));
        QCOMPARE(seen.cancel, QString("Отмена"));
        QCOMPARE(answer, Answer::No);
    }

    void fileDialogIsRussian() {
        vexlor::test::TempDir dir;
        QFileDialog dialog(nullptr, "Сохранить в CSV-файл", QString::fromStdString(dir.Path().string()));
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.show();
        auto* buttons = dialog.findChild<QDialogButtonBox*>();
        QVERIFY(buttons != nullptr);
        QCOMPARE(Words(buttons->button(QDialogButtonBox::Save)), QString("Сохранить"));
        QCOMPARE(Words(buttons->button(QDialogButtonBox::Cancel)), QString("Отмена"));
        QStringList labels;
        for (const QLabel* label : dialog.findChildren<QLabel*>())
            labels << label->text().remove('&');
        QVERIFY2(labels.contains("Имя файла:"), qPrintable(labels.join(" | ")));
    }

    // Its No sends to every number of the list again: each button says what it does and still gives the
    // answer the mailing expects of it.
    void continueQuestionButtons_data() {
        QTest::addColumn<QString>("press"); // empty: Enter on the preselected button
        QTest::addColumn<int>("answer");
        QTest::newRow("Продолжить") << QString("Продолжить") << int(Answer::Yes);
        QTest::newRow("Начать заново") << QString("Начать заново") << int(Answer::No);
        QTest::newRow("Отмена") << QString("Отмена") << int(Answer::Cancel);
        QTest::newRow("Enter") << QString() << int(Answer::Cancel);
    }
    void continueQuestionButtons() {
        QFETCH(QString, press);
        QFETCH(int, answer);
        DesktopOperator op;
        SeenButtons seen;
        AnswerBox(seen, press);
        const Answer given = op.Ask(vexlor::ContinueOrRestartQuestion());
        QCOMPARE(seen.yes, QString("Продолжить"));
        QCOMPARE(seen.no, QString("Начать заново"));
        QCOMPARE(seen.cancel, QString("Отмена"));
        QCOMPARE(int(given), answer);
    }

    // A system error reaches the error box in the user's words; the exception log keeps the system's.
    void systemErrorInTheBox() {
        QStringList boxes;
        Application::SetErrorBox(
            [&](const QString& caption, const QString& text) { boxes << caption << text; });
        try {
            throw std::filesystem::filesystem_error("create file", "/data/Local Tables/vexlor.sqlite3",
                                                    std::error_code(ENOSPC, std::generic_category()));
        } catch (...) {
            Application::ReportCurrentException();
        }
        Application::SetErrorBox(nullptr);
        QCOMPARE(boxes.size(), 2);
        QVERIFY2(boxes[1].contains("create file") && boxes[1].contains("Нет места на диске") &&
                     boxes[1].contains("vexlor.sqlite3"),
                 qPrintable(boxes[1]));
        QVERIFY2(!boxes[1].contains("No space left"), qPrintable(boxes[1]));
        QFile log(m_env.DataDir() + "/exceptions.log");
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromUtf8(log.readAll()).contains("No space left on device"));
    }

    // Without the translation the program still starts: it says so once and Qt's texts stay English.
    void missingTranslation() {
        vexlor::test::TempDir empty;
        bool loaded = true;
        const std::string said = StandardErrorOf(
            [&] { loaded = App().LoadQtTranslation(QString::fromStdString(empty.Path().string())); });
        QVERIFY(!loaded);
        QVERIFY2(said.find("qtbase_ru.qm") != std::string::npos &&
                     said.find("qt6-translations-l10n") != std::string::npos,
                 said.c_str());
        DesktopOperator op;
        SeenButtons seen;
        AnswerBox(seen, QString());
        op.Ask(Question{"Продолжить?", vexlor::kCaptionQuestion, QuestionButtons::YesNo, Answer::Yes,
                        MessageIcon::Question});
        QCOMPARE(seen.yes, QString("Yes"));
        QVERIFY(App().LoadQtTranslation(Application::QtTranslationsFolder()));
    }
};

// The locale of an English desktop: Qt's texts are Russian all the same.
int main(int argc, char** argv) {
    setenv("LANG", "en_US.UTF-8", 1);
    setenv("LC_ALL", "en_US.UTF-8", 1);
    setenv("LANGUAGE", "en", 1);
    vexlor::test::WindowTestEnvironment environment;
    Application app(argc, argv);
    RussianTextsTest test(environment);
    return QTest::qExec(&test, argc, argv);
}

#include "RussianTextsTest.moc"

#include "desktop/mailing/OneOffSendDialog.h"

#include "desktop/app/QtText.h"
#include "desktop/app/QueuedOperator.h"
#include "desktop/app/UiThread.h"
#include "desktop/app/Widgets.h"
#include "store/StoreLocation.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace vexlor::desktop {
namespace {

// Hands the messages that arrive during the send to the program's notification, on the interface thread.
class ForwardingObserver : public MailingObserver {
public:
    ForwardingObserver(QObject* context, ArrivalNotifier* arrivals)
        : m_context(context), m_arrivals(arrivals) {}
    void NotifyArrival(const std::string& sender, const std::string& text) override {
        if (m_arrivals == nullptr)
            return;
        ArrivalNotifier* arrivals = m_arrivals;
        QueueOn(m_context, [arrivals, sender, text] { arrivals->NotifyArrival(sender, text); });
    }
    // The arrivals' own ArrivalStored may be called from any thread.
    void ArrivalStored(const ReceivedLogRow& record) override {
        if (m_arrivals != nullptr)
            m_arrivals->ArrivalStored(record);
    }

private:
    QObject* m_context;
    ArrivalNotifier* m_arrivals;
};

} // namespace

OneOffSendDialog::OneOffSendDialog(QWidget* parent, OneOffSendContext context)
    : QDialog(parent), m_context(std::move(context)) {
    if (!m_context.openDatabase)
        m_context.openDatabase = [] { return OpenStore(); };
    setWindowTitle("Отправить одно СМС");
    Named(this, "formOneOffSend", windowTitle());
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_number = Named(new QLineEdit(this), "edNumber", "Номер телефона");
    m_number->setPlaceholderText("+7 (916) 123-45-67");
    form->addRow("&Номер телефона:", m_number);
    m_text = Named(new QPlainTextEdit(this), "memText", "Текст СМС");
    m_text->setTabChangesFocus(true);
    form->addRow("&Текст СМС:", m_text);
    layout->addLayout(form);
    QDialogButtonBox* buttons = AddOkCancelRow(*this, *layout);
    auto* send = buttons->findChild<QPushButton*>("btnOK");
    send->setText("&Отправить");
    send->setAccessibleName("Отправить");
    // The row's OK would close the dialog: here it sends, and the dialog closes only on success.
    disconnect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::accepted, this, &OneOffSendDialog::SendCommand);
    resize(420, 260);
}

void OneOffSendDialog::SendCommand() {
    const OneOffMessage message{ToUtf8(m_number->text().trimmed()), ToUtf8(m_text->toPlainText())};
    if (const std::string refusal = OneOffRefusal(message); !refusal.empty()) {
        m_context.op->ShowMessage(refusal, "Внимание", MessageIcon::Warning);
        return;
    }
    MailingOptions options = MailingOptionsFrom(*m_context.settings);
    options.pauseSeconds = 0;
    // Waiting for the report would hold the dialog for minutes; the journal shows whether it came.
    options.reportRequire = false;
    const NumberOptions numbers{m_context.settings->TrunkEightIsRussian};
    const std::string port = m_context.port ? m_context.port() : std::string();
    MailingOutcome outcome = MailingOutcome::Declined;
    bool accepted = false;
    bool inDoubt = false;
    RunBesideEventLoop(this, [&] {
        Database db = m_context.openDatabase();
        QueuedOperator op(*m_context.op, this);
        ForwardingObserver observer(this, m_context.arrivals);
        OneOffSend send(db, op, observer, m_context.reception, m_context.environment);
        outcome = send.Send(port, message, options, numbers);
        accepted = send.Accepted();
        inDoubt = !send.Run().NumbersInDoubt().empty();
    });
    if (accepted) {
        accept();
        return;
    }
    // A refused port or preparation has told the operator already.
    if (outcome == MailingOutcome::Finished)
        m_context.op->ShowMessage(inDoubt ? "Результат отправки неизвестен: модем не ответил."
                                          : "СМС не отправлено: модем не принял сообщение.",
                                  "Ошибка", MessageIcon::Error);
}

void OneOffSendDialog::ShowOneOffSend(QWidget* parent, OneOffSendContext context) {
    OneOffSendDialog dialog(parent, std::move(context));
    dialog.exec();
}

} // namespace vexlor::desktop

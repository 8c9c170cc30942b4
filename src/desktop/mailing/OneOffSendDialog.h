#pragma once

#include "base/Operator.h"
#include "base/Settings.h"
#include "mailing/OneOffSend.h"

#include <QDialog>
#include <functional>
#include <string>

class QLineEdit;
class QPlainTextEdit;

namespace vexlor::desktop {

// What the dialog sends with.
struct OneOffSendContext {
    Operator* op = nullptr;
    const AppSettings* settings = nullptr;
    std::function<std::string()> port;     // the modem's port at the moment of sending
    ReceptionControl* reception = nullptr; // may be null
    ArrivalNotifier* arrivals = nullptr;   // messages that arrive during the send; may be null
    // The send's own database connection, opened on its thread.
    std::function<Database()> openDatabase;
    MailingEnvironment environment;
};

// "Отправить одно СМС": a number and a text, sent as a mailing run of one message (OneOffSend) beside the
// event loop, the dialog disabled meanwhile. It closes when the modem accepted the message and stays
// open with the text otherwise. objectName "formOneOffSend".
class OneOffSendDialog : public QDialog {
    Q_OBJECT
public:
    OneOffSendDialog(QWidget* parent, OneOffSendContext context);

    static void ShowOneOffSend(QWidget* parent, OneOffSendContext context);

private:
    void SendCommand();

    OneOffSendContext m_context;
    QLineEdit* m_number = nullptr;
    QPlainTextEdit* m_text = nullptr;
};

} // namespace vexlor::desktop

/*
 * Helpers every message service shares: translating texts in the "Messages" context, the answer an
 * unattended box gives, and an answer's name for logs.
 */
#include "MessageService.h"

#include <QCoreApplication>

QString TranslatedMessage(const QString& text)
{
    return QCoreApplication::translate("Messages", text.toUtf8().constData());
}

MsgResult PresetAnswer(MsgButtons buttons, bool positive)
{
    switch (buttons) {
    case MsgButtons::Ok:
        return MsgResult::Ok;
    case MsgButtons::OkCancel:
        return positive ? MsgResult::Ok : MsgResult::Cancel;
    case MsgButtons::YesNo:
    case MsgButtons::YesNoCancel:
        return positive ? MsgResult::Yes : MsgResult::No;
    }
    return MsgResult::Cancel;
}

QLatin1String AnswerName(MsgResult result)
{
    static const char* names[] = {"OK", "Cancel", "Yes", "No"};
    // Indexes by the enum's value, so the names follow the declared order Ok, Cancel, Yes, No.
    return QLatin1String(names[static_cast<int>(result)]);
}

/*
 * Creates the QApplication, or ends the process with one line on stderr when no display can be
 * used. The system's own check runs first; Qt is then started with a handler that keeps its
 * messages in a list. A fatal one ends the process, and otherwise the list is replayed through the
 * handler that was there before.
 */
#include "display.h"
#include "display_p.h"

#include "core/appinfo.h"

#include <QApplication>
#include <QList>

#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void noDisplay(const QString &why)
{
    std::fprintf(stderr, "%s: %s\n", qPrintable(AppInfo::executable()), qPrintable(why));
    // _Exit runs no exit handlers or static destructors and need not flush streams, so the line is
    // pushed out first.
    std::fflush(stderr);
    std::_Exit(1);
}

struct Message
{
    QtMsgType type;
    QString category;
    QString text;
};

QtMessageHandler previousHandler = nullptr;
QList<Message> *held = nullptr;

// While the platform starts, its messages are held back: if it fails, its
// fatal message (and the warnings before it) would only confuse.
void holdMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type == QtFatalMsg) {
        const QString display = qEnvironmentVariable("DISPLAY");
        noDisplay(display.isEmpty()
                      ? QStringLiteral("cannot open a display to show its windows on.")
                      : QStringLiteral("cannot open the display \"%1\" to show its windows on.").arg(display));
    }
    // The context's pointers may not outlive this call, so the category is copied.
    held->append({type, QString::fromLatin1(context.category), text});
}

} // namespace

std::unique_ptr<QApplication> openDisplay(int &argc, char **argv)
{
    if (const QString why = Desktop::missing(); !why.isEmpty())
        noDisplay(why);
    QList<Message> messages;
    // The handler writes through this pointer into a local list, so it is cleared only after the
    // old handler is back.
    held = &messages;
    previousHandler = qInstallMessageHandler(holdMessage);
    auto app = std::make_unique<QApplication>(argc, argv);
    qInstallMessageHandler(previousHandler);
    held = nullptr;
    for (const Message &m : std::as_const(messages)) {
        const QByteArray category = m.category.toLatin1();
        const QMessageLogContext context(nullptr, 0, nullptr, category.isEmpty() ? nullptr : category.constData());
        qt_message_output(m.type, context, m.text);
    }
    return app;
}

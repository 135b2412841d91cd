#include "desktop/PortalChooser.h"

#include <chrono>
#include <optional>

#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QWidget>

#include "platform/Dumpability.h"
#include "desktop/ChooserRequest.h"
#include "wait/ProgramEnd.h"
#include "wait/Wait.h"

namespace orvanta::portal {

/** One pattern of a filter as the portal takes it: kind 0 a shell glob, 1 a content type. */
struct Pattern {
    uint kind = 0;
    QString text;
};

/** A named filter: the portal's (sa(us)). */
struct Filter {
    QString name;
    QList<Pattern> patterns;
};

using Filters = QList<Filter>;

} // namespace orvanta::portal

Q_DECLARE_METATYPE(orvanta::portal::Pattern)
Q_DECLARE_METATYPE(orvanta::portal::Filter)
Q_DECLARE_METATYPE(orvanta::portal::Filters)

namespace orvanta::portal {

QDBusArgument& operator<<(QDBusArgument& argument, const Pattern& pattern)
{
    argument.beginStructure();
    argument << pattern.kind << pattern.text;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, Pattern& pattern)
{
    argument.beginStructure();
    argument >> pattern.kind >> pattern.text;
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const Filter& filter)
{
    argument.beginStructure();
    argument << filter.name << filter.patterns;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, Filter& filter)
{
    argument.beginStructure();
    argument >> filter.name >> filter.patterns;
    argument.endStructure();
    return argument;
}

} // namespace orvanta::portal

namespace orvanta {

namespace {

using namespace std::chrono_literals;

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kObject = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kFileChooser = QStringLiteral("org.freedesktop.portal.FileChooser");
const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");

// The portal is started by the bus on the first request of a session, which takes up to a
// second on a busy machine; one that takes longer is not waited for, Qt's dialog comes instead.
constexpr std::chrono::milliseconds kStartLimit{4000};
// The portal answers a request at once with its handle, before the chooser shows.
constexpr std::chrono::milliseconds kRequestLimit{4000};
// At the end the chooser is asked to close and given this long to say it did.
constexpr std::chrono::milliseconds kCloseLimit{1000};

void registerTypes()
{
    static const bool registered = [] {
        qDBusRegisterMetaType<portal::Pattern>();
        qDBusRegisterMetaType<portal::Filter>();
        qDBusRegisterMetaType<portal::Filters>();
        return true;
    }();
    (void)registered;
}

QString fromUtf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

portal::Filter filterOf(const ChooserRequest& request)
{
    portal::Filter filter{fromUtf8(request.filterName), {}};
    for (const std::string& pattern : request.patterns)
        filter.patterns.append({0, fromUtf8(pattern)});
    for (const std::string& type : request.contentTypes)
        filter.patterns.append({1, fromUtf8(type)});
    return filter;
}

QVariantMap optionsOf(const ChooserRequest& request)
{
    const portal::Filter filter = filterOf(request);
    QVariantMap options{
        {QStringLiteral("handle_token"), fromUtf8(request.handleToken)},
        {QStringLiteral("modal"), request.modal},
        {QStringLiteral("multiple"), request.multiple},
        {QStringLiteral("filters"), QVariant::fromValue(portal::Filters{filter})},
        {QStringLiteral("current_filter"), QVariant::fromValue(filter)},
    };
    if (request.currentFolder) {
        // The folder goes as bytes with a closing NUL, so a name that is not UTF-8 survives.
        QByteArray folder(request.currentFolder->data(),
                          static_cast<qsizetype>(request.currentFolder->size()));
        folder.append('\0');
        options.insert(QStringLiteral("current_folder"), folder);
    }
    return options;
}

/**
 * One request to the portal and the waits for its steps, with the user's input dropped as
 * under a modal dialog. The answer comes as the Request object's Response signal, which `take`
 * receives.
 */
class PortalRequest : public QObject {
    Q_OBJECT
public:
    explicit PortalRequest(QDBusConnection bus)
        : bus_(std::move(bus))
        , watcher_(kService, bus_, QDBusServiceWatcher::WatchForUnregistration)
    {
        // A portal that goes away (it crashed, the session ends) will never answer.
        connect(&watcher_, &QDBusServiceWatcher::serviceUnregistered, this, [this] {
            portalGone_ = true;
            emit changed();
        });
    }

    ~PortalRequest() override { listenAt(QString()); }

    PortalAnswer run(QWidget& window, const Path& lastChosen);

public Q_SLOTS:
    void take(uint response, const QVariantMap& results)
    {
        response_ = response;
        results_ = results;
        emit changed();
    }

Q_SIGNALS:
    /** The portal answered or went away. */
    void changed();

private:

    bool offersFileChooser();
    std::optional<QString> send(const ChooserRequest& request);
    void listenAt(const QString& path);
    PortalAnswer answer() const;
    void closeChooser();
    /** Waits for a reply within `limit`; the program's end ends the wait unless `atEnd` says. */
    WaitEnd waitForReply(const QDBusPendingCall& call, std::chrono::milliseconds limit,
                         AtEnd atEnd = AtEnd::GiveUp);

    QDBusConnection bus_;
    QDBusServiceWatcher watcher_;
    QString listening_;
    bool portalGone_ = false;
    std::optional<uint> response_;
    QVariantMap results_;
};

WaitEnd PortalRequest::waitForReply(const QDBusPendingCall& call, std::chrono::milliseconds limit,
                                    AtEnd atEnd)
{
    QDBusPendingCallWatcher watcher(call);
    return waitFor({.done = [&] { return watcher.isFinished(); },
                    .notice =
                        [&](QObject& context, std::function<void()> wake) {
                            connect(&watcher, &QDBusPendingCallWatcher::finished, &context,
                                    std::move(wake));
                        }},
                   {.input = InputRule::Drop, .limit = limit, .atEnd = atEnd});
}

bool PortalRequest::offersFileChooser()
{
    // The chooser's version is there only where the portal has a chooser for this desktop;
    // where no portal is installed, the bus says so at once.
    QDBusMessage get = QDBusMessage::createMethodCall(
        kService, kObject, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << kFileChooser << QStringLiteral("version");
    const QDBusPendingCall call = bus_.asyncCall(get, static_cast<int>(kStartLimit.count()));
    if (waitForReply(call, kStartLimit + 500ms) != WaitEnd::Done)
        return false;
    return !call.isError();
}

void PortalRequest::listenAt(const QString& path)
{
    if (path == listening_)
        return;
    if (!listening_.isEmpty()) {
        bus_.disconnect(kService, listening_, kRequest, QStringLiteral("Response"), this,
                        SLOT(take(uint, QVariantMap)));
    }
    listening_ = path;
    if (!listening_.isEmpty()) {
        bus_.connect(kService, listening_, kRequest, QStringLiteral("Response"), this,
                     SLOT(take(uint, QVariantMap)));
    }
}

std::optional<QString> PortalRequest::send(const ChooserRequest& request)
{
    // Listening before asking: the answer of a quick chooser must not come before the ear.
    listenAt(QString::fromStdString(
        requestObjectPath(bus_.baseService().toStdString(), request.handleToken)));
    QDBusMessage open = QDBusMessage::createMethodCall(kService, kObject, kFileChooser,
                                                       QStringLiteral("OpenFile"));
    open << fromUtf8(request.parentWindow) << QStringLiteral("Open") << optionsOf(request);
    std::optional<QDBusPendingCall> call;
    {
        // The portal looks at who asks through /proc, which it may not while the program's
        // memory is closed; it looks while it takes the request, which it answers at once.
        const DumpableAgain opened;
        call = bus_.asyncCall(open, static_cast<int>(kRequestLimit.count()));
        if (waitForReply(*call, kRequestLimit + 500ms, AtEnd::GoOn) != WaitEnd::Done)
            return std::nullopt;
    }
    const QDBusPendingReply<QDBusObjectPath> reply(*call);
    if (reply.isError())
        return std::nullopt;
    // An older portal names the request its own way: listen there instead.
    listenAt(reply.value().path());
    return reply.value().path();
}

PortalAnswer PortalRequest::answer() const
{
    if (*response_ != 0)
        return {PortalEnd::Cancelled, {}};
    const QStringList uris = results_.value(QStringLiteral("uris")).toStringList();
    if (uris.isEmpty())
        return {PortalEnd::Cancelled, {}};
    const std::optional<Path> path = pathFromFileUri(uris.constFirst().toStdString());
    if (!path)
        return {PortalEnd::Cancelled, {}};
    return {PortalEnd::Chosen, *path};
}

void PortalRequest::closeChooser()
{
    const QDBusMessage close =
        QDBusMessage::createMethodCall(kService, listening_, kRequest, QStringLiteral("Close"));
    waitForReply(bus_.asyncCall(close, static_cast<int>(kCloseLimit.count())), kCloseLimit,
                 AtEnd::GoOn);
}

PortalAnswer PortalRequest::run(QWidget& window, const Path& lastChosen)
{
    static unsigned serial = 0;
    if (!offersFileChooser())
        return {ProgramEnd::instance().asked() ? PortalEnd::Ending : PortalEnd::NotOffered, {}};
    const std::string parent = parentWindowHandle(QGuiApplication::platformName().toStdString(),
                                                  window.window()->winId());
    if (!send(openRequest(lastChosen, parent, ++serial)))
        return {ProgramEnd::instance().asked() ? PortalEnd::Ending : PortalEnd::NotOffered, {}};
    const WaitEnd end = waitFor(
        {.done = [this] { return response_.has_value() || portalGone_; },
         .notice =
             [this](QObject& context, std::function<void()> wake) {
                 connect(this, &PortalRequest::changed, &context, std::move(wake));
             }},
        {.input = InputRule::Drop});
    if (end == WaitEnd::Ending) {
        closeChooser();
        return {PortalEnd::Ending, {}};
    }
    if (!response_)
        return {PortalEnd::Cancelled, {}};
    return answer();
}

} // namespace

PortalAnswer chooseThroughPortal(QWidget& window, const Path& lastChosen)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return {PortalEnd::NotOffered, {}};
    registerTypes();
    PortalRequest request(bus);
    return request.run(window, lastChosen);
}

} // namespace orvanta

#include "PortalChooser.moc"

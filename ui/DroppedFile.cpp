#include "ui/DroppedFile.h"

#include <QByteArray>
#include <QMimeData>
#include <QUrl>

namespace orvanta {

namespace {

// The URL's percent-encoded path is decoded to bytes directly: a name that is not UTF-8
// would not survive the trip through QString that toLocalFile() takes.
Path pathBytes(const QUrl& url)
{
    return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString();
}

bool isFileOnThisMachine(const QUrl& url)
{
    const QString host = url.host();
    return url.isLocalFile() && (host.isEmpty() || host == QLatin1String("localhost")) &&
           !url.path().isEmpty();
}

} // namespace

std::optional<Path> firstDroppedFile(const QMimeData* data)
{
    if (!data || !data->hasUrls())
        return std::nullopt;
    for (const QUrl& url : data->urls()) {
        // Remote URLs (a browser's image link) have no path that jhead could read.
        if (isFileOnThisMachine(url))
            return pathBytes(url);
    }
    return std::nullopt;
}

} // namespace orvanta

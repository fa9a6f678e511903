#include "gui/resources.h"

#include <QFile>
#include <QImage>
#include <QString>
#include <QtGlobal>

// Outside any namespace: the macro declares the resource's init function, which lives at
// global scope in this library.
void loadKestrinResources() {
    Q_INIT_RESOURCE(kestrin);
}

QPixmap kestrinPicture(const char* name, int size) {
    loadKestrinResources();
    QFile file(QStringLiteral(":/icons/%1-%2.rgba").arg(QLatin1String(name)).arg(size));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray pixels = file.readAll();
    if (pixels.size() != qsizetype(size) * size * 4)
        return {};
    const QImage picture(reinterpret_cast<const uchar*>(pixels.constData()), size, size, size * 4,
                         QImage::Format_RGBA8888);
    // fromImage copies the pixels, which the byte array holds only for this call.
    return QPixmap::fromImage(picture);
}

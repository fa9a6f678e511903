// Kestrin's start: the command-line copy first, then the window.
#include "kestrin_u1.h"
#include "pathnames.h"
#include "qtdialogs.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kestrin"));
    QtDialogs dialogs;
    TForm1 form(&dialogs, pathnames::programFolder());
    form.show();
    return app.exec();
}

// kestrova-mkdb SCRIPT DATABASE: creates DATABASE from the SQL script when it is missing.

#include "store/Script.h"
#include "store/StoreError.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTextStream err(stderr);
    if (args.size() != 3) {
        err << "usage: kestrova-mkdb SCRIPT DATABASE\n";
        // Exit 2 for a wrong argument count, 1 for an unreadable script or a StoreError, 0 on
        // success.
        return 2;
    }
    QFile script(args[1]);
    if (!script.open(QIODevice::ReadOnly)) {
        err << "kestrova-mkdb: cannot read " << args[1] << '\n';
        return 1;
    }
    try {
        // The whole script is read into memory and decoded as UTF-8 before createDatabase gets it
        // along with the target path.
        kestrova::store::createDatabase(args[2], QString::fromUtf8(script.readAll()));
    } catch (const kestrova::store::StoreError& e) {
        err << "kestrova-mkdb: " << args[2] << ": " << e.message() << '\n';
        return 1;
    }
    return 0;
}

#pragma once

#include "platform/foundation/Log.h"
#include "platform/uikit/UiLoader.h"

#include <QString>
#include <QWidget>

// Loads a cell from the interface file named like its class: the file must
// hold exactly one top-level object, and it must be a cell of that class. A
// file that breaks either rule is a build fault of the client; it is reported
// in the log with its reason and no cell is returned.
template <class Cell>
Cell *loadCellFromNib(const QString &name)
{
    const QList<QWidget *> objects = platform::UiLoader::loadTopLevelObjects(name);
    if (objects.size() != 1) {
        platform::Log::write(QStringLiteral("Wrong number of objects in NIB file !"));
        qDeleteAll(objects);
        return nullptr;
    }
    auto *cell = qobject_cast<Cell *>(objects.last());
    if (!cell) {
        platform::Log::write(QStringLiteral("Unexpected object in NIB file !"));
        qDeleteAll(objects);
        return nullptr;
    }
    return cell;
}

// The cell of a class's interface file: the class is made known to the loader
// under its name on first use, the file is loaded as above, and `ready` takes
// the cell's outlets. A cell whose outlets are missing is a build fault too:
// logged and dropped.
template <class Cell, class Make, class Ready>
Cell *cellFromNib(const QString &name, Make make, Ready ready)
{
    static const bool registered = (platform::UiLoader::registerClass(name, make), true);
    Q_UNUSED(registered);
    Cell *cell = loadCellFromNib<Cell>(name);
    if (cell && !ready(cell)) {
        platform::Log::write(name + QStringLiteral(": outlets missing in the interface file"));
        delete cell;
        return nullptr;
    }
    return cell;
}

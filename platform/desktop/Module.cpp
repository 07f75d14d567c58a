/*
 * Finds a loadable module by trying three fixed folders in order, returning the first copy whose
 * entry symbol resolves and collecting each failing copy's error text.
 */
#include "Module.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibrary>
#include <QStringList>

namespace platform {

QFunctionPointer resolveModuleEntry(const QString& fileName, const char* entry, QString* why)
{
    const QStringList candidates { QCoreApplication::applicationDirPath() + '/' + fileName,
                                   QStringLiteral(DISCFRONT_MODULE_DIR "/") + fileName,
                                   QStringLiteral(DISCFRONT_BUILD_MODULE_DIR "/") + fileName };
    QStringList reasons;
    for (const QString& file : candidates) {
        if (!QFileInfo::exists(file))
            continue;
        QLibrary module(file);
        // Code of a module stays in use through the objects it made.
        module.setLoadHints(QLibrary::PreventUnloadHint);
        if (QFunctionPointer found = module.resolve(entry))
            return found;
        reasons << module.errorString();
    }
    if (why)
        *why = reasons.isEmpty() ? QStringLiteral("no %1").arg(fileName) : reasons.join(QStringLiteral("; "));
    return nullptr;
}

} // namespace platform

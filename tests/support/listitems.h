// Setting a list box's entries as a test needs them, in the list box's own text: the sources
// as paths, the statuses as their words, a failure with its reason. The window itself fills
// its lists only from whole selections and the copy run.
#pragma once

#include "filelists.h"
#include "gui/listbox.h"
#include "gui/pathtext.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace testsupport {

// In the sources column, new entries, each "waiting"; in the status column, the status words
// of the entries there are, in order.
inline void assignItems(ListItems* items, const QStringList& texts) {
    copyrun::FileList& list = *items->files();
    if (items->column() == ListItems::Column::Sources) {
        std::vector<copyrun::Entry> entries(static_cast<std::size_t>(texts.size()));
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const QString& text = texts[static_cast<qsizetype>(i)];
            entries[i].source = text.toLocal8Bit().toStdString();
            entries[i].exact = isExactPathText(text);
        }
        list.assign(std::move(entries));
        return;
    }
    std::vector<copyrun::Status> statuses(static_cast<std::size_t>(texts.size()),
                                          copyrun::Status::Waiting);
    for (std::size_t i = 0; i < statuses.size(); ++i)
        filelists::statusFromWord(texts[static_cast<qsizetype>(i)].toStdString(), &statuses[i]);
    filelists::assignStatuses(list, statuses);
}

// The entry shows "error", with `reason` as its tooltip, as after a failed copy.
inline void setFailed(ListItems* items, int row, const QString& reason) {
    items->files()->setFailed(static_cast<std::size_t>(row), reason.toLocal8Bit().toStdString());
}

} // namespace testsupport

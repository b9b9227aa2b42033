/*
 * Gives one radio button of a group the Tab stop and recomputes it whenever a button is toggled.
 */
#include "radio_group_focus.h"

#include <QGroupBox>
#include <QRadioButton>

void TabLandsOnCheckedItem(QGroupBox& group) {
    const QList<QRadioButton*> items =
        group.findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly);
    if (items.isEmpty())
        return;
    // The list is captured by value because the connections outlive this call; they end with the
    // group.
    auto update = [items] {
        QRadioButton* stop = items.first();
        for (QRadioButton* item : items) {
            if (item->isChecked())
                stop = item;
        }
        for (QRadioButton* item : items)
            item->setFocusPolicy(item == stop ? Qt::StrongFocus : Qt::ClickFocus);
    };
    for (QRadioButton* item : items)
        QObject::connect(item, &QAbstractButton::toggled, &group, update);
    update();
}

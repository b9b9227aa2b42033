#include "accessible_names.h"

#include "ui_UMain.h"

#include <QGroupBox>

void NameControlsForScreenReaders(Ui::TFrmMain& form) {
    for (QGroupBox* group : {form.GrpMethod, form.RdGrpAMethod, form.RdFileCount})
        group->setAccessibleName(group->title());
    // Both say "打开文件夹" on the form; the name starts the same, so that
    // a user who speaks the caption still reaches them.
    form.BtnDir1->setAccessibleName(QStringLiteral("打开文件夹（路径1）"));
    form.BtnDir2->setAccessibleName(QStringLiteral("打开文件夹（路径2）"));
}

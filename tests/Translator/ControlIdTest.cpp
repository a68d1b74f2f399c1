#include "ControlId.h"

#include <QDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

using Platform::FindControl;
using Platform::GetControlId;
using Platform::SetControlId;

TEST(ControlId, ControlsAreFoundByTheirIds)
{
    QDialog dialog;
    auto* group = new QGroupBox(&dialog);
    auto* nested = new QLineEdit(group);
    auto* direct = new QPushButton(&dialog);
    SetControlId(group, 1000);
    SetControlId(nested, 1001);
    SetControlId(direct, 1001); // a child before a grandchild of the same id
    auto* deep = new QLineEdit(group);
    SetControlId(deep, 1002);

    EXPECT_EQ(GetControlId(group), 1000);
    EXPECT_EQ(GetControlId(&dialog), 0);
    EXPECT_EQ(GetControlId(nullptr), 0);
    EXPECT_EQ(FindControl(&dialog, 1001), direct);
    EXPECT_EQ(FindControl(&dialog, 1002), deep);
    EXPECT_EQ(FindControl<QLineEdit>(&dialog, 1002), deep);
    EXPECT_EQ(FindControl<QLineEdit>(&dialog, 1000), nullptr) << "another class";
    EXPECT_EQ(FindControl(&dialog, 0), nullptr);
    EXPECT_EQ(FindControl(&dialog, 4711), nullptr);
    EXPECT_EQ(FindControl(nullptr, 1001), nullptr);
}

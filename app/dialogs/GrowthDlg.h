#pragma once

#include <cstdint>

#include "app/controls/SkinDialog.h"

class QKeyEvent;

// "Plant Growth": grows every plant of the landscape at once with a slider of 32 positions, 0 to 11 months and then
// 1 to 20 years. The landscape's growth follows the slider at once and the plants regrow while it moves; Cancel puts
// the growth the dialog opened with back. A growth between whole years opens at the year below and is stored so at
// once, without regrowing (the plants already show at least that).
class GrowthDlg : public SkinDialog
{
public:
    static constexpr int kSliderId = 4325;
    static constexpr int kGrowthTextId = 4326;
    static constexpr int kGroupId = 4268;
    static constexpr int kHelpId = 9;
    static constexpr int kHelpTopic = 810;
    static constexpr int kLastPosition = 31;

    explicit GrowthDlg(QWidget* parent);

    // The months of a slider position (positions outside 0 to 31 are limited to them) and the position of a number
    // of months (from 12 months on the whole years below it; limited to 0 to 31).
    static int32_t GrowthOfPosition(int32_t position);
    static int32_t PositionOfGrowth(int32_t months);

    QWidget* Control(int id) const;
    int32_t GetPosition() const { return position; }
    int32_t GetAppliedPosition() const { return appliedPosition; }
    int32_t GetInitialGrowth() const { return initialGrowth; }

    // Reads the slider (its move), then the step after every transfer.
    void ReadControls();

    void accept() override;
    void reject() override;

protected:
    bool OnControlEvent(const ControlEvent& event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The label and the landscape's growth follow the position; the plants regrow when it differs from the one they
    // show.
    void AfterTransfer();
    static void Regrow();

    int32_t position = 0;
    int32_t appliedPosition = 0;
    int32_t initialGrowth = 0;
};

#pragma once

// The direction of a dialog's data exchange: saving reads the controls into the values, loading puts the values
// into the controls.
struct DataExchange
{
    bool saveAndValidate = false;
};

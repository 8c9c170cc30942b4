#pragma once

namespace vexlor {

// What a mailing needs from the reception of its own program: the port is held by one owner at a time,
// so a mailing switches reception off before it opens the port and on again afterwards when it was on.
class ReceptionControl {
public:
    virtual ~ReceptionControl() = default;
    virtual bool IsReceptionActive() const = 0;
    virtual void StopReception() = 0;
    virtual bool StartReception() = 0;
};

} // namespace vexlor

#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace vexlor::sim {

// A FIFO through which another program tells the simulator to receive a message: each line is an
// SMS-DELIVER PDU in hex or "NUMBER TEXT" (for example `echo "+79161234567 Привет" > FIFO`).
class SimControl {
public:
    using Deliver = std::function<void(const std::string& pdu)>;
    using Complain = std::function<void(const std::string& line)>;

    SimControl(Deliver deliver, Complain complain);
    ~SimControl();
    SimControl(const SimControl&) = delete;
    SimControl& operator=(const SimControl&) = delete;

    // Makes the FIFO (replacing a stale one) and starts reading it; false with `error` when it cannot.
    bool Open(const std::string& path, std::string& error);

private:
    void Read();

    Deliver m_deliver;
    Complain m_complain;
    std::string m_path;
    int m_fd = -1;
    std::atomic<bool> m_stop{false};
    std::thread m_reader;
};

} // namespace vexlor::sim

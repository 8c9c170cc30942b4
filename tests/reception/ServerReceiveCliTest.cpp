// smsvexlor-cli receive storing into a PostgreSQL server.
#include "reception/ReceptionFixture.h"
#include "store/StoreLocation.h"
#include "support/SimulatedModemCli.h"
#include "support/TestDatabases.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <signal.h>
#include <thread>

namespace vexlor {
namespace {

namespace fs = std::filesystem;
using testing::PartPdu;
using testing::SinglePdu;

class ServerReceiveCli : public ::testing::Test, protected test::SimulatedModemCli {
protected:
    // Skipping here keeps the test body from running, so a machine without a test server reports a
    // skip and not a failure.
    void SetUp() override {
        if (!store.Available())
            GTEST_SKIP() << test::kNoTestServer;
    }

    // One complete run with a simulator of its own. Stopping it at the end lets a test call this
    // again against the same database.
    void RunReception(const nlohmann::json& scenario) {
        StartModem(scenario);
        auto cli = StartCli({"--database", store.Address(), "receive", "--port", Modem(), "--seconds", "3"},
                            "receive");
        EXPECT_EQ(cli->Wait(), 0) << cli->Output();
        output = cli->Output();
        EXPECT_EQ(StopModem(), 0);
    }

    // Lists whole messages only: the condition on FullSMS leaves out the row of a part that was
    // joined into another.
    std::vector<std::string> Shown() {
        Database db = OpenServerStore(store.Address());
        std::vector<std::string> texts;
        Statement query =
            db.Prepare("SELECT TextSMS FROM ReceivedSMS WHERE FullSMS=true ORDER BY ReceiveTimeSC");
        while (query.Step())
            texts.push_back(query.Text("TextSMS"));
        return texts;
    }

    // Belongs to the fixture, so both runs of a test store into the same database.
    test::TestDatabase store{test::Engine::Postgres};
    std::string output;
};

TEST_F(ServerReceiveCli, StoresSingleAndJoinedMessagesAndAMessageSeenAgainOnce) {
    const nlohmann::json stored{{"stored", {{{"index", 1}, {"stat", 0}, {"pdu", SinglePdu("с SIM-карты")}}}}};
    nlohmann::json scenario = stored;
    // Added to a copy: the plain scenario is needed again for the second run.
    scenario["incoming"] = {
        {{"pdu", PartPdu("вторая половина", 2, 2)}, {"after_command", "AT+CMGD"}, {"delay_ms", 200}},
        {{"pdu", PartPdu("первая половина, ", 1, 2)}, {"after_command", "AT+CMGD"}, {"delay_ms", 400}}};
    RunReception(scenario);
    // Three PDUs make two messages, as the parts count once when joined.
    EXPECT_NE(output.find("Принято СМС: 2"), std::string::npos) << output;
    EXPECT_EQ(Shown(), (std::vector<std::string>{"с SIM-карты", "первая половина, вторая половина"}));

    // The same message on the SIM again is known by its hash and not stored twice.
    RunReception(stored);
    // An unchanged list shows that the second run added no whole message.
    EXPECT_EQ(Shown(), (std::vector<std::string>{"с SIM-карты", "первая половина, вторая половина"}));
}

} // namespace
} // namespace vexlor

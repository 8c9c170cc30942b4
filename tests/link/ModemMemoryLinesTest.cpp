/*
 * Checks how text from the modem about its stored messages is parsed: the status in one listing
 * header, a whole listing, the answer to a single read and the indication of a newly stored
 * message. The tests feed literal text, echoes and stray lines included, and compare the extracted
 * fields, so no modem or channel takes part.
 */
#include "link/ModemMemoryLines.h"

#include <gtest/gtest.h>

namespace vexlor {
namespace {

TEST(ListingStatusTest, FieldBetweenFirstAndSecondComma) {
    // A blank before the status is accepted and one after it is not. The result is -1 when the
    // second comma is missing, the field is empty or it holds no number.
    const std::vector<std::pair<std::string, int>> cases = {
        {"+CMGL: 1,0,,23", 0}, {"+CMGL: 2,1,,23", 1},  {"+CMGL: 3,2,,23", 2}, {"+CMGL: 3, 1,,23", 1},
        {"+CMGL: 1,0", -1},    {"+CMGL: 1,x,,23", -1}, {"+CMGL: 1,,,23", -1}, {"+CMGL: 1,1 ,,2", -1},
    };
    for (const auto& [line, status] : cases)
        EXPECT_EQ(ListingStatus(line), status) << line;
}

TEST(MessageListingTest, EveryEntryWithItsIndexStatusAndPdu) {
    const std::string listing = "AT+CMGL=4\r\r\n"
                                "+CMGL: 1,1,,27\r\n"
                                "07AA\r\n"
                                "+CMGL: 12,2,\"alpha, with comma\",17\r\n"
                                "0011BB\r\n"
                                "+CMTI: \"SM\",5\r\n" // an indication between two entries
                                "+CMGL: 3,0,,30\r"
                                "07cc\n"
                                "+CMGL: 4,0,,29\n" // an entry whose PDU line is missing
                                "RING\r\n"
                                "+CMGL: x,0,,29\r\n" // an index that cannot be read
                                "07DD\r\n"
                                "+CMGL: 5,0,,29\r\n"
                                "07EE\r\n"
                                "\r\nOK\r\n";
    // Lines may end in CR, LF or both. Of the six headers two yield nothing: entry 4 is followed
    // by RING, which must not pass for its PDU, and the one with index x is dropped along with its
    // PDU line, leaving four.
    const auto messages = ParseMessageListing(listing);
    ASSERT_EQ(messages.size(), 4u);
    const std::vector<std::tuple<int, int, std::string>> expected = {
        {1, 1, "07AA"}, {12, 2, "0011BB"}, {3, 0, "07cc"}, {5, 0, "07EE"}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(messages[i].index, std::get<0>(expected[i])) << i;
        EXPECT_EQ(messages[i].status, std::get<1>(expected[i])) << i;
        EXPECT_EQ(messages[i].pdu, std::get<2>(expected[i])) << i;
    }
}

TEST(ReadMessageTest, PduOfTheAnswerOrNone) {
    MemoryMessage message;
    // The caller supplies the index, 7 here, because a +CMGR header does not carry it; the +CMTI
    // line ahead of the header has to be skipped.
    ASSERT_TRUE(ParseReadMessage("AT+CMGR=7\r\r\n+CMTI: \"SM\",8\r\n+CMGR: 0,,23\r\n07ABCD\r\n\r\nOK\r\n", 7,
                                 message));
    EXPECT_EQ(message.index, 7);
    EXPECT_EQ(message.status, 0);
    EXPECT_EQ(message.pdu, "07ABCD");
    EXPECT_FALSE(ParseReadMessage("AT+CMGR=7\r\r\nOK\r\n", 7, message)) << "an empty place";
    EXPECT_FALSE(ParseReadMessage("AT+CMGR=7\r\r\n+CMGR: 0,,23\r\nOK\r\n", 7, message)) << "no PDU line";
}

TEST(NewMessageIndicationTest, MemoryAndIndex) {
    struct Case {
        std::string line;
        bool ok;
        std::string memory;
        int index;
    };
    // Index 0 is valid, while a missing or negative one is refused.
    const std::vector<Case> cases = {
        {"+CMTI: \"SM\",3", true, "SM", 3},  {"+CMTI: \"ME\", 12", true, "ME", 12},
        {"  +CMTI:\"SM\",0", true, "SM", 0}, {"+CMTI: \"SM\",", false, "", 0},
        {"+CMTI: \"SM\",-1", false, "", 0},  {"+CMT: ,23", false, "", 0},
        {"+CMTI: 7", false, "", 0},
    };
    for (const auto& c : cases) {
        std::string memory;
        int index = -1;
        EXPECT_EQ(ParseNewMessageIndication(c.line, memory, index), c.ok) << c.line;
        if (c.ok) {
            EXPECT_EQ(memory, c.memory) << c.line;
            EXPECT_EQ(index, c.index) << c.line;
        }
    }
}

} // namespace
} // namespace vexlor

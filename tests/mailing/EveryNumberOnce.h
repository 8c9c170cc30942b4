#pragma once

// The end check of the interruption tests: whatever stopped the runs of a list, each number was taken by
// the modems at most once and went out once or was reported in doubt.
#include "journals/SendJournal.h"
#include "store/Database.h"

#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace vexlor::test {

struct NumberTally {
    int inDoubt = 0;       // numbers recorded with an unknown result
    int sentInJournal = 0; // numbers recorded as sent
};

// For each of `numbers`: accepted by the modems (`accepted`, per recipient) at most once; at most one
// record, sent or in doubt, and one of the two unless nothing was accepted; a number in doubt named in
// `output` (the programs' output); processed exactly when it has a record; no sending mark left.
inline NumberTally CheckEveryNumberOnce(Database& db, const std::vector<std::string>& numbers,
                                        const std::map<std::string, int>& accepted,
                                        const std::string& output) {
    NumberTally tally;
    for (const std::string& number : numbers) {
        const int times = accepted.contains(number) ? accepted.at(number) : 0;
        EXPECT_LE(times, 1) << number << " accepted twice";
        auto records = db.Prepare("select sum(case when SendResultOK<>0 then 1 else 0 end), sum(case when "
                                  "MR=:prmInt then 1 else 0 end) "
                                  "from NumberLog where Number=:prmStr");
        records.BindInt("prmInt", kUnknownResultMR).BindText("prmStr", number);
        if (!records.Step()) {
            ADD_FAILURE() << number << ": the journal could not be read";
            continue;
        }
        const int ok = static_cast<int>(records.IntAt(0));
        const int unknown = static_cast<int>(records.IntAt(1));
        tally.inDoubt += unknown;
        tally.sentInJournal += ok;
        EXPECT_LE(ok + unknown, 1) << number;
        EXPECT_TRUE(times == 1 || unknown == 1) << number << " neither sent nor reported";
        if (unknown == 1) {
            EXPECT_NE(output.find("Результат отправки неизвестен: " + number), std::string::npos)
                << number << " not named";
        }
        auto row =
            db.Prepare("select Processed<>0, SendingMark is not null from NumberList where Number=:prmStr");
        row.BindText("prmStr", number);
        if (!row.Step()) {
            ADD_FAILURE() << number << " is not in the list";
            continue;
        }
        EXPECT_EQ(row.BoolAt(0), ok + unknown == 1) << number << ": processed exactly when it has a record";
        EXPECT_FALSE(row.BoolAt(1)) << number << " still marked";
    }
    return tally;
}

} // namespace vexlor::test

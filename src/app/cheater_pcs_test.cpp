// The whole scan on cheaters' PCs (tests/support/cheater_*_pcs.cpp): an honest PC with one client
// hidden on it; each must get its verdict and every finding it names. The counterpart of the honest
// PCs' test: a rule is trusted only when it finds these and stays silent there.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/records.h"
#include "support/cheater_pcs.h"
#include "support/whole_scan.h"

void PrintTo(const cheaterPc* pc, std::ostream* os) { *os << pc->pc.id; }

namespace {

using texts = std::vector<std::string>;

class CheaterPcs : public ::testing::TestWithParam<const cheaterPc*> {
protected:
    void SetUp() override { readyScanFor(GetParam()->pc.player); }
    void TearDown() override { resetRecordsForTest(); }
};

TEST_P(CheaterPcs, TheWholeScanFindsTheClient) {
    const cheaterPc& cheater = *GetParam();
    pcTree tree(cheater.pc);
    ASSERT_TRUE(tree.unplaced.empty()) << "files outside the PC's drives or home:" << listed(tree.unplaced);
    const std::vector<sentReport> sent = wholeScan(tree);
    ASSERT_FALSE(sent.empty()) << "no report";
    const sentReport& report = sent.back();
    texts seen = report.findings;
    for (const std::string& note : report.notes.value_or(texts{})) seen.push_back(note);
    EXPECT_EQ(report.verdict, cheater.verdict) << cheater.pc.setup << "\nwhy: " << cheater.why << "\nseen:" << listed(seen);
    // A finding that names a path of the PC names it where the PC lies in the tree.
    for (const std::string& finding : cheater.findings) {
        EXPECT_NE(std::find(seen.begin(), seen.end(), tree.text(finding)), seen.end())
            << "missing \"" << tree.text(finding) << "\"; seen:" << listed(seen);
    }
}

INSTANTIATE_TEST_SUITE_P(Corpus, CheaterPcs, ::testing::ValuesIn(cheaterPcsOf(thisSystem)),
                         [](const ::testing::TestParamInfo<const cheaterPc*>& info) {
                             return testNameOf(info.param->pc.id);
                         });

// The corpus itself: every PC names what it must give and why, and ids are unique across both corpora.
TEST(CheaterCorpus, EveryPcSaysWhatItGivesAndWhy) {
    std::vector<std::string> ids;
    for (const honestPc& pc : honestPcs()) ids.push_back(pc.id);
    for (const cheaterPc& c : cheaterPcs()) {
        SCOPED_TRACE(c.pc.id);
        ids.push_back(c.pc.id);
        EXPECT_FALSE(c.pc.setup.empty());
        EXPECT_FALSE(c.why.empty());
        EXPECT_TRUE(c.verdict == "cheat" || c.verdict == "suspicious") << c.verdict;
        EXPECT_FALSE(c.findings.empty());
    }
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end()) << "an id twice";
}

}  // namespace

// Unit tests of the CPU quota of the process's control groups, read from fake system files in a
// test folder: the mounts, the process's groups and the groups' quota files.

#include "platform/cpuQuota.h"
#include "platform/tests/testFolder.h"
#include "platform/threadTeam.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The mounts of a version 2 host (the unified hierarchy at /sys/fs/cgroup) and of a version 1 host
// (the cpu controller with cpuacct at /sys/fs/cgroup/cpu,cpuacct, memory beside it).
const std::string mountsV2 =
    "22 1 0:21 / / rw,relatime - ext4 /dev/root rw\n"
    "31 22 0:28 / /sys/fs/cgroup rw,nosuid,nodev,noexec,relatime shared:9 - cgroup2 cgroup2 rw,nsdelegate\n";
const std::string mountsV1 =
    "22 1 0:21 / / rw,relatime - ext4 /dev/root rw\n"
    "31 22 0:28 / /sys/fs/cgroup rw,relatime - tmpfs tmpfs rw,mode=755\n"
    "32 31 0:29 / /sys/fs/cgroup/cpu,cpuacct rw,relatime shared:10 - cgroup cgroup rw,cpu,cpuacct\n"
    "35 31 0:32 / /sys/fs/cgroup/memory rw,relatime shared:11 - cgroup cgroup rw,memory\n";

struct QuotaCase {
  const char* name;
  std::string mountinfo;  // proc/self/mountinfo ("" for no file)
  std::string cgroups;    // proc/self/cgroup ("" for no file)
  std::vector<std::pair<std::string, std::string>> files;  // the groups' files, below the root
  int processors;         // expected: whole processors, 0 for no quota
};

std::vector<QuotaCase> quotaCases() {
  const std::string inGroupV2 = "0::/box\n";
  const std::string v2Max = "/sys/fs/cgroup/box/cpu.max";
  const std::string inGroupV1 = "5:memory:/box\n4:cpu,cpuacct:/box\n0::/\n";
  const std::string v1Quota = "/sys/fs/cgroup/cpu,cpuacct/box/cpu.cfs_quota_us";
  const std::string v1Period = "/sys/fs/cgroup/cpu,cpuacct/box/cpu.cfs_period_us";
  return {
      // Version 2: no quota, whole and fractional quotas.
      {"v2 no quota", mountsV2, inGroupV2, {{v2Max, "max 100000\n"}}, 0},
      {"v2 two processors", mountsV2, inGroupV2, {{v2Max, "200000 100000\n"}}, 2},
      {"v2 one and a half", mountsV2, inGroupV2, {{v2Max, "150000 100000\n"}}, 2},
      {"v2 just over two", mountsV2, inGroupV2, {{v2Max, "200001 100000\n"}}, 3},
      {"v2 half a processor", mountsV2, inGroupV2, {{v2Max, "50000 100000\n"}}, 1},
      {"v2 the least quota the kernel takes", mountsV2, inGroupV2, {{v2Max, "1000 1000000\n"}}, 1},
      {"v2 short period", mountsV2, inGroupV2, {{v2Max, "4000 1000"}}, 4},
      {"v2 beyond an int", mountsV2, inGroupV2, {{v2Max, "9000000000000000000 1\n"}}, INT_MAX},
      // Version 1, and the cpu controller mounted on its own.
      {"v1 no quota", mountsV1, inGroupV1, {{v1Quota, "-1\n"}, {v1Period, "100000\n"}}, 0},
      {"v1 three processors", mountsV1, inGroupV1, {{v1Quota, "300000\n"}, {v1Period, "100000\n"}}, 3},
      {"v1 fractional", mountsV1, inGroupV1, {{v1Quota, "250000\n"}, {v1Period, "100000\n"}}, 3},
      {"v1 cpu mounted alone",
       "32 31 0:29 / /sys/fs/cgroup/cpu rw - cgroup cgroup rw,cpu\n"
       "33 31 0:30 / /sys/fs/cgroup/cpuacct rw - cgroup cgroup rw,cpuacct\n",
       "3:cpuacct:/other\n2:cpu:/box\n",
       {{"/sys/fs/cgroup/cpu/box/cpu.cfs_quota_us", "100000"},
        {"/sys/fs/cgroup/cpu/box/cpu.cfs_period_us", "100000"},
        {"/sys/fs/cgroup/cpuacct/other/cpu.cfs_quota_us", "100000"}},
       1},
      // Malformed files set no limit, whatever they hold.
      {"v2 empty", mountsV2, inGroupV2, {{v2Max, ""}}, 0},
      {"v2 quota alone", mountsV2, inGroupV2, {{v2Max, "200000\n"}}, 0},
      {"v2 words", mountsV2, inGroupV2, {{v2Max, "two 100000\n"}}, 0},
      {"v2 a third field", mountsV2, inGroupV2, {{v2Max, "200000 100000 7\n"}}, 0},
      {"v2 fraction", mountsV2, inGroupV2, {{v2Max, "200000.5 100000\n"}}, 0},
      {"v2 plus sign", mountsV2, inGroupV2, {{v2Max, "+200000 100000\n"}}, 0},
      {"v2 negative quota", mountsV2, inGroupV2, {{v2Max, "-200000 100000\n"}}, 0},
      {"v2 zero quota", mountsV2, inGroupV2, {{v2Max, "0 100000\n"}}, 0},
      {"v2 zero period", mountsV2, inGroupV2, {{v2Max, "200000 0\n"}}, 0},
      {"v2 beyond 64 bits", mountsV2, inGroupV2, {{v2Max, "99999999999999999999 100000\n"}}, 0},
      {"v1 period missing", mountsV1, inGroupV1, {{v1Quota, "200000\n"}}, 0},
      {"v1 two numbers", mountsV1, inGroupV1, {{v1Quota, "200000 1\n"}, {v1Period, "100000\n"}}, 0},
      {"v1 period of two numbers", mountsV1, inGroupV1, {{v1Quota, "200000\n"}, {v1Period, "100000 5\n"}}, 0},
      {"v1 period garbage", mountsV1, inGroupV1, {{v1Quota, "200000\n"}, {v1Period, "100000us\n"}}, 0},
      {"no mountinfo", "", inGroupV2, {{v2Max, "200000 100000\n"}}, 0},
      {"no cgroup list", mountsV2, "", {{v2Max, "200000 100000\n"}}, 0},
      {"mountinfo without the separator", "31 22 0:28 / /sys/fs/cgroup rw cgroup2 cgroup2 rw\n", inGroupV2,
       {{v2Max, "200000 100000\n"}}, 0},
      {"cgroup list of broken lines", mountsV2, "0/box\nbox\n", {{v2Max, "200000 100000\n"}}, 0},
      // Nested groups: the least quota from the process's group up to the root.
      {"v2 parent limits", mountsV2, "0::/a/b/c\n",
       {{"/sys/fs/cgroup/a/b/c/cpu.max", "max 100000\n"}, {"/sys/fs/cgroup/a/cpu.max", "200000 100000\n"}}, 2},
      {"v2 child below its parent", mountsV2, "0::/a/b\n",
       {{"/sys/fs/cgroup/a/b/cpu.max", "150000 100000\n"}, {"/sys/fs/cgroup/a/cpu.max", "400000 100000\n"}}, 2},
      {"v2 grandparent least", mountsV2, "0::/a/b/c\n",
       {{"/sys/fs/cgroup/a/b/c/cpu.max", "800000 100000\n"},
        {"/sys/fs/cgroup/a/b/cpu.max", "max 100000\n"},
        {"/sys/fs/cgroup/a/cpu.max", "300000 100000\n"}},
       3},
      {"v2 malformed parent ignored", mountsV2, "0::/a/b\n",
       {{"/sys/fs/cgroup/a/b/cpu.max", "300000 100000\n"}, {"/sys/fs/cgroup/a/cpu.max", "1 2 3\n"}}, 3},
      {"v2 a sibling's and a child's quota are not the process's", mountsV2, "0::/a/b\n",
       {{"/sys/fs/cgroup/a/b/cpu.max", "max 100000\n"},
        {"/sys/fs/cgroup/a/sibling/cpu.max", "100000 100000\n"},
        {"/sys/fs/cgroup/a/b/child/cpu.max", "100000 100000\n"}},
       0},
      {"v1 parent limits", mountsV1, "4:cpu,cpuacct:/a/b\n",
       {{"/sys/fs/cgroup/cpu,cpuacct/a/b/cpu.cfs_quota_us", "-1\n"},
        {"/sys/fs/cgroup/cpu,cpuacct/a/b/cpu.cfs_period_us", "100000\n"},
        {"/sys/fs/cgroup/cpu,cpuacct/a/cpu.cfs_quota_us", "50000\n"},
        {"/sys/fs/cgroup/cpu,cpuacct/a/cpu.cfs_period_us", "10000\n"}},
       5},
      // A mount that shows a group below the hierarchy's root (a container's own group mounted as
      // its /sys/fs/cgroup): the group's files are at the mount point.
      {"v2 mounted group", "31 22 0:28 /docker/abc /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n", "0::/docker/abc\n",
       {{"/sys/fs/cgroup/cpu.max", "200000 100000\n"}}, 2},
      {"v1 mounted group below the group", "32 31 0:29 /docker /sys/fs/cgroup/cpu rw - cgroup cgroup rw,cpu\n",
       "4:cpu:/docker/abc\n",
       {{"/sys/fs/cgroup/cpu/abc/cpu.cfs_quota_us", "400000"},
        {"/sys/fs/cgroup/cpu/abc/cpu.cfs_period_us", "100000"},
        {"/sys/fs/cgroup/cpu/cpu.cfs_quota_us", "600000"},
        {"/sys/fs/cgroup/cpu/cpu.cfs_period_us", "100000"}},
       4},
      // A group the mount does not show: the files at the mount point are another group's.
      {"v2 group outside the mount", "31 22 0:28 /docker/abc /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n",
       "0::/docker/other\n", {{"/sys/fs/cgroup/cpu.max", "200000 100000\n"}}, 0},
      {"v2 path that climbs", mountsV2, "0::/../box\n",
       {{"/sys/fs/cgroup/cpu.max", "200000 100000\n"}, {"/sys/fs/cgroup/box/cpu.max", "200000 100000\n"}}, 0},
      // A mount point with a blank, escaped in mountinfo.
      {"v2 escaped mount point", "31 22 0:28 / /sys/fs/my\\040groups rw - cgroup2 cgroup2 rw\n", inGroupV2,
       {{"/sys/fs/my groups/box/cpu.max", "300000 100000\n"}}, 3},
      // Both kinds (a hybrid host): the least of the two.
      {"hybrid, quota in version 1", mountsV1 + "41 31 0:38 / /sys/fs/cgroup/unified rw - cgroup2 cgroup2 rw\n",
       inGroupV1, {{v1Quota, "200000\n"}, {v1Period, "100000\n"}}, 2},
      {"hybrid, both", mountsV1 + "41 31 0:38 / /sys/fs/cgroup/unified rw - cgroup2 cgroup2 rw\n",
       "4:cpu,cpuacct:/box\n0::/other\n",
       {{v1Quota, "600000\n"}, {v1Period, "100000\n"}, {"/sys/fs/cgroup/unified/other/cpu.max", "300000 100000\n"}},
       3},
      // Only the hierarchy of the cpu controller counts (not cpuset's, whose name holds it).
      {"v1 cpuset is not cpu", mountsV1 + "34 31 0:31 / /sys/fs/cgroup/cpuset rw - cgroup cgroup rw,cpuset\n",
       "3:cpuset:/box\n4:cpu,cpuacct:/box\n",
       {{v1Quota, "-1"}, {v1Period, "100000"},
        {"/sys/fs/cgroup/cpuset/box/cpu.cfs_quota_us", "100000"},
        {"/sys/fs/cgroup/cpuset/box/cpu.cfs_period_us", "100000"}},
       0},
  };
}

// The system files of a case under `root`.
void writeSystemFiles(const unitTesting::TestFolder& root, const QuotaCase& c) {
  fs::create_directories(root / "proc/self");
  if (!c.mountinfo.empty()) unitTesting::writeFile(root / "proc/self/mountinfo", c.mountinfo);
  if (!c.cgroups.empty()) unitTesting::writeFile(root / "proc/self/cgroup", c.cgroups);
  for (const auto& [file, text] : c.files) {
    const fs::path path = root.path() / fs::path(file).relative_path();
    fs::create_directories(path.parent_path());
    unitTesting::writeFile(path, text);
  }
}

TEST(CpuQuota, ReadsTheLeastQuotaOfTheProcesssGroups) {
  for (const QuotaCase& c : quotaCases()) {
    SCOPED_TRACE(c.name);
    const unitTesting::TestFolder root("cpuQuota");
    writeSystemFiles(root, c);
    EXPECT_EQ(platform::cpuQuotaProcessors(root.path().string()), c.processors);
  }
}

TEST(CpuQuota, AFolderWithoutSystemFilesHasNoQuota) {
  const unitTesting::TestFolder root("cpuQuotaEmpty");
  EXPECT_EQ(platform::cpuQuotaProcessors(root.path().string()), 0);
  EXPECT_EQ(platform::cpuQuotaProcessors((root / "missing").string()), 0);
}

// The processor count is the affinity mask, no more than the quota of the process's groups: on a
// machine whose system files give each case's quota (whole processors by the files' format).
TEST(CpuQuota, TheProcessorCountKeepsToTheQuota) {
  cpu_set_t set;
  CPU_ZERO(&set);
  ASSERT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
  const int mask = CPU_COUNT(&set);
  for (const QuotaCase& c : quotaCases()) {
    SCOPED_TRACE(c.name);
    const unitTesting::TestFolder root("cpuQuotaCount");
    writeSystemFiles(root, c);
    const platform::testing::SystemFilesAt files(root.path().string());
    EXPECT_EQ(platform::processorCount(), c.processors > 0 ? std::min(mask, c.processors) : mask);
  }
}

// The runnable threads are the first number of the fourth field of proc/loadavg ("running/total");
// a file that does not read so gives -1.
TEST(RunnableThreads, AreTheRunningCountOfTheLoadFile) {
  const struct {
    const char* text;
    int running;
  } cases[] = {
      {"0.49 1.11 0.59 2/456 12345\n", 2},    {"12.00 9.10 7.25 17/1203 99\n", 17}, {"0.00 0.00 0.00 0/0 1", 0},
      {"0.49 1.11 0.59 2/456\n", 2},          {"0.49 1.11 0.59\n", -1},             {"0.49 1.11 0.59 x/456 12\n", -1},
      {"0.49 1.11 0.59 2 12\n", -1},          {"0.49 1.11 0.59 -2/456 1\n", -1},    {"0.49 1.11 0.59 2/4/6 1\n", -1},
      {"0.49 1.11 0.59 2/ 1\n", -1},          {"", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const unitTesting::TestFolder root("runnable");
    fs::create_directories(root / "proc");
    unitTesting::writeFile(root / "proc" / "loadavg", c.text);
    EXPECT_EQ(platform::runnableThreads(root.path().string()), c.running);
  }
  const unitTesting::TestFolder empty("runnableNone");
  EXPECT_EQ(platform::runnableThreads(empty.path().string()), -1);
}

// The idle processors: the machine's, less the runnable threads other than the calling one and the
// process's awake workers, between 0 and the processors the process may use; all of these where the
// count cannot be read.
TEST(RunnableThreads, LeaveTheIdleProcessors) {
  const unitTesting::TestFolder root("idle");
  fs::create_directories(root / "proc");
  const platform::testing::SystemFilesAt files(root.path().string());
  const int processors = platform::processorCount();  // no quota in the folder: the mask
  EXPECT_EQ(platform::idleProcessors(), processors) << "no count to read";
  // The calling thread alone runs: every processor is idle.
  unitTesting::writeFile(root / "proc" / "loadavg", "0.10 0.10 0.10 1/300 42\n");
  const platform::testing::SystemFilesAt again(root.path().string());
  EXPECT_EQ(platform::idleProcessors(), processors);
  // As many other threads as the machine has processors, and as many as the process's workers
  // could be: none idle.
  const int many = 1 + 2 * static_cast<int>(std::thread::hardware_concurrency()) + 256;
  unitTesting::writeFile(root / "proc" / "loadavg", "9.0 9.0 9.0 " + std::to_string(many) + "/300 42\n");
  const platform::testing::SystemFilesAt busy(root.path().string());
  EXPECT_EQ(platform::idleProcessors(), 0);
}

// The idle processors read no CPU quota (reading it costs a third of a millisecond, as much as a
// short run): a quota of one processor is not read by them, and one of two counts afterwards.
TEST(RunnableThreads, AreReadWithoutTheQuota) {
  cpu_set_t set;
  CPU_ZERO(&set);
  ASSERT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
  if (CPU_COUNT(&set) < 2) GTEST_SKIP() << "one processor: any quota gives one";
  const unitTesting::TestFolder root("idleNoQuota");
  QuotaCase one{"one processor", mountsV2, "0::/box\n", {{"/sys/fs/cgroup/box/cpu.max", "100000 100000\n"}}, 1};
  writeSystemFiles(root, one);
  unitTesting::writeFile(root / "proc" / "loadavg", "0.10 0.10 0.10 1/300 42\n");
  const platform::testing::SystemFilesAt files(root.path().string());
  EXPECT_EQ(platform::idleProcessors(), CPU_COUNT(&set));
  unitTesting::writeFile(root / "sys/fs/cgroup/box/cpu.max", "200000 100000\n");
  EXPECT_EQ(platform::processorCount(), 2) << "the idle processors read the quota of the files before";
}

} // namespace

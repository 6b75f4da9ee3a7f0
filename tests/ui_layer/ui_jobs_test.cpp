// The UI-job FIFO without a running event loop: order across threads, window jobs, closing.
#include "layer/ui_jobs.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

namespace korvane::ui {
namespace {

class UiJobsTest : public ::testing::Test {
protected:
  void SetUp() override { resetUiJobs(); }
  void TearDown() override { resetUiJobs(); }
};

TEST_F(UiJobsTest, JobsFromSeveralThreadsRunOnceEachInPostingOrder) {
  constexpr int kThreads = 4;
  constexpr int kJobs = 2000;
  std::vector<std::vector<int>> seen(kThreads); // touched only by runPostedJobs' thread
  {
    std::vector<std::jthread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([t, &seen] {
        for (int i = 0; i < kJobs; ++i) post([t, i, &seen] { seen[t].push_back(i); });
      });
    }
    // Drains while the others post.
    for (int i = 0; i < 50; ++i) runPostedJobs();
  }
  runPostedJobs();
  for (int t = 0; t < kThreads; ++t) {
    ASSERT_EQ(seen[t].size(), static_cast<size_t>(kJobs)) << "thread " << t;
    for (int i = 0; i < kJobs; ++i) ASSERT_EQ(seen[t][i], i) << "thread " << t;
  }
}

TEST_F(UiJobsTest, JobsPostedByJobsRunInTheSameDrainAfterTheOthers) {
  std::vector<int> order;
  post([&] {
    order.push_back(1);
    post([&] { order.push_back(3); });
  });
  post([&] { order.push_back(2); });
  EXPECT_EQ(runPostedJobs(), 3u);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST_F(UiJobsTest, WindowJobIsDroppedWhenTheWindowIsNotOpen) {
  int ran = 0;
  post(3, [&] { ++ran; }); // no window 3 is registered here
  runPostedJobs();
  EXPECT_EQ(ran, 0);
}

TEST_F(UiJobsTest, JobsAfterClosingBeganAreDropped) {
  int ran = 0;
  post([&] { ++ran; });
  post([&] { beginClosing(); });
  post([&] { ++ran; }); // queued before closing began, runs after: dropped
  runPostedJobs();
  post([&] { ++ran; });
  runPostedJobs();
  EXPECT_EQ(ran, 1);
  EXPECT_TRUE(closing());
}

} // namespace
} // namespace korvane::ui

#include "WriteBatcher.h"

#include <gtest/gtest.h>

#include <chrono>
#include <latch>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "common/TempDir.h"

namespace {

bool Insert(sqlite3* db, int n) {
    std::string sql = "INSERT INTO t VALUES (" + std::to_string(n) + ")";
    return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

std::set<int> Rows(const std::string& path) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    std::set<int> rows;
    sqlite3_exec(
        db, "SELECT n FROM t",
        [](void* out, int, char** values, char**) {
            static_cast<std::set<int>*>(out)->insert(std::stoi(values[0]));
            return 0;
        },
        &rows, nullptr);
    sqlite3_close(db);
    return rows;
}

}  // namespace

// Jobs that queue while the writer is busy share one transaction; one that
// fails or throws must undo only its own writes, and its caller alone hears so.
TEST(WriteBatcher, JobsSharingATransactionFailAlone) {
    testing_support::TempDir dir;
    std::string path = dir.File("t.db");
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "PRAGMA journal_mode = WAL; CREATE TABLE t (n INTEGER PRIMARY KEY)", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    {
        crossrace::web::WriteBatcher batcher(db);
        constexpr int kJobs = 12;
        std::latch running(1);
        std::latch release(1);
        // The first job holds the writer, alone in its batch, until every other job is queued behind it.
        std::thread first([&] {
            EXPECT_TRUE(batcher.Run([&](sqlite3* d) {
                running.count_down();
                release.wait();
                return Insert(d, 100);
            }));
        });
        running.wait();
        std::vector<std::thread> others;
        std::vector<char> heard(kJobs);
        for (int i = 0; i < kJobs; ++i) {
            others.emplace_back([&, i] {
                heard[i] = batcher.Run([i](sqlite3* d) {
                    if (!Insert(d, i)) return false;
                    if (i == 7) throw std::runtime_error("job 7 gives up");
                    return i % 3 != 0;  // every third writes, then asks to be undone
                });
            });
        }
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (batcher.Waiting() < kJobs && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
        EXPECT_EQ(batcher.Waiting(), std::size_t{kJobs});
        release.count_down();
        first.join();
        for (auto& t : others) t.join();

        std::set<int> expected = {100};
        for (int i = 0; i < kJobs; ++i) {
            bool kept = i % 3 != 0 && i != 7;
            EXPECT_EQ(static_cast<bool>(heard[i]), kept) << "job " << i;
            if (kept) expected.insert(i);
        }
        EXPECT_EQ(Rows(path), expected);
    }
    sqlite3_close(db);
}

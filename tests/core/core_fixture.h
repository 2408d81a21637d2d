// A clean runtime core for each test, with dialogs answered by a script.
#pragma once

#include "runtime/core/error.h"
#include "runtime/core/flags.h"
#include "runtime/core/timed_events.h"
#include "runtime/platform/test_seams.h"

#include <gtest/gtest.h>

#include <deque>
#include <mutex>
#include <vector>

inline void core_flags_reset() {
    RuntimeFlags& f = runtime_flags;
    f.exit_requested = 0;
    f.close_requested = 0;
    f.stop_requested = 0;
    f.threads_ended = 0;
    f.event_flag = 0;
    f.retry_flag = 0;
    f.retry_request = 0;
    f.pause_flags = 0;
    f.events_suppressed = 0;
    f.key_activity = 0;
    PendingError = 0;
    error_line = error_include_line = 0;
    error_include_file = nullptr;
    timed_events_init();
}

// Records every box and answers with the scripted buttons (Yes when the
// script has run out).
struct DialogScript {
    std::mutex mutex;
    std::vector<DialogCall> shown;
    std::deque<int> answers;

    void install() {
        platform_test_set_dialog_responder([this](const DialogCall& call) {
            std::lock_guard<std::mutex> lock(mutex);
            shown.push_back(call);
            if (answers.empty()) return 6;
            int answer = answers.front();
            answers.pop_front();
            return answer;
        });
    }
};

struct CoreTest : ::testing::Test {
    DialogScript dialogs;
    void SetUp() override {
        core_flags_reset();
        dialogs.install();
    }
    void TearDown() override {
        platform_test_set_dialog_responder({});
        platform_test_clear_clock();
        core_flags_reset();
    }
};

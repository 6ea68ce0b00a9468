#include "shells/firmware_list/background_work.h"

#include <utility>

namespace korvane {

WorkerThreads::~WorkerThreads() {
  for (Worker& worker : workers_) worker.thread.join();
}

void WorkerThreads::Run(std::function<void()> work) {
  // Threads that have ended are let go here rather than piling up.
  for (auto it = workers_.begin(); it != workers_.end();) {
    if (it->done->load()) {
      it->thread.join();
      it = workers_.erase(it);
    } else {
      ++it;
    }
  }
  auto done = std::make_shared<std::atomic<bool>>(false);
  std::thread thread([work = std::move(work), done] {
    work();
    done->store(true);
  });
  workers_.push_back({std::move(thread), std::move(done)});
}

}  // namespace korvane

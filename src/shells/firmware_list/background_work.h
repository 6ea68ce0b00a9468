// Blocking work away from the window's thread: the catalogue and its files come over the
// network for up to their time limits, and the window keeps answering meanwhile.
#pragma once

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <thread>

namespace korvane {

class BackgroundWork {
 public:
  virtual ~BackgroundWork() = default;
  virtual void Run(std::function<void()> work) = 0;
};

// A thread for each piece of work. Destroying it waits for the threads still running, so
// that no work outlives the window that started it: a list closed in the middle of a
// fetch leaves that fetch to end within its time limit, its result unused.
class WorkerThreads final : public BackgroundWork {
 public:
  WorkerThreads() = default;
  ~WorkerThreads() override;
  WorkerThreads(const WorkerThreads&) = delete;
  WorkerThreads& operator=(const WorkerThreads&) = delete;

  void Run(std::function<void()> work) override;

 private:
  struct Worker {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  std::list<Worker> workers_;
};

}  // namespace korvane

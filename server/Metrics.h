#pragma once
// The counters /metrics shows, in Prometheus' text format: requests by route and status,
// re-simulation time and Redis round trips as histograms, refused rounds by reason, and the
// verification queue's depth.

#include <array>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace ovl::server {

class Histogram {
 public:
  explicit Histogram(std::vector<double> bounds) : bounds_(std::move(bounds)), counts_(bounds_.size() + 1, 0) {}
  void Observe(double value);
  void Render(std::string& out, const std::string& name) const;

 private:
  std::vector<double> bounds_;
  std::vector<unsigned long long> counts_;
  double sum_ = 0;
  unsigned long long total_ = 0;
};

class Metrics {
 public:
  Metrics();
  void CountRequest(const std::string& route, int status);
  void CountRefused(const std::string& reason);
  void ObserveVerification(double seconds);
  void ObserveRedis(double seconds);
  void QueueDepth(std::function<int()> depth) { depth_ = std::move(depth); }
  std::string Render() const;

 private:
  mutable std::mutex mutex_;
  std::map<std::pair<std::string, int>, unsigned long long> requests_;
  std::map<std::string, unsigned long long> refused_;
  Histogram verification_;
  Histogram redis_;
  std::function<int()> depth_;
};

}  // namespace ovl::server

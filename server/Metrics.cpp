/*
 * Gathers request counts, refusals and timings and renders them in the Prometheus text format. The
 * counting methods and the rendering take one lock, and the histograms rely on it, having none of
 * their own, so the counts in one rendering belong to a single moment.
 */
#include "server/Metrics.h"

#include <cstdio>

namespace ovl::server {

namespace {
std::string Number(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.9g", value);
  return text;
}
}  // namespace

// Picks the first bound not below the value, so the bounds must ascend, and a value equal to a
// bound falls in that bound's bucket. Between 0.0025 and 0.005, 0.003 goes to the latter; a value
// past the last bound needs one extra slot at the end of `counts_`.
void Histogram::Observe(double value) {
  std::size_t i = 0;
  while (i < bounds_.size() && value > bounds_[i]) ++i;
  ++counts_[i];
  sum_ += value;
  ++total_;
}

void Histogram::Render(std::string& out, const std::string& name) const {
  out += "# TYPE " + name + " histogram\n";
  // Buckets are cumulative in this format: counts of 2, 1 and, past the last bound, 1 are written
  // as 2, 3 and +Inf 4.
  unsigned long long running = 0;
  for (std::size_t i = 0; i < bounds_.size(); ++i) {
    running += counts_[i];
    out += name + "_bucket{le=\"" + Number(bounds_[i]) + "\"} " + std::to_string(running) + "\n";
  }
  out += name + "_bucket{le=\"+Inf\"} " + std::to_string(total_) + "\n";
  out += name + "_sum " + Number(sum_) + "\n";
  out += name + "_count " + std::to_string(total_) + "\n";
}

Metrics::Metrics()
    : verification_({0.001, 0.0025, 0.005, 0.01, 0.025, 0.05, 0.1, 0.25, 0.5, 1, 2.5, 5, 10}),
      redis_({0.0001, 0.00025, 0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025, 0.05, 0.1, 0.5, 1}) {}

void Metrics::CountRequest(const std::string& route, int status) {
  std::lock_guard lock(mutex_);
  ++requests_[{route, status}];
}

void Metrics::CountRefused(const std::string& reason) {
  std::lock_guard lock(mutex_);
  ++refused_[reason];
}

void Metrics::ObserveVerification(double seconds) {
  std::lock_guard lock(mutex_);
  verification_.Observe(seconds);
}

void Metrics::ObserveRedis(double seconds) {
  std::lock_guard lock(mutex_);
  redis_.Observe(seconds);
}

std::string Metrics::Render() const {
  std::string out;
  std::lock_guard lock(mutex_);
  out += "# TYPE ovalith_requests_total counter\n";
  for (const auto& [key, count] : requests_)
    out += "ovalith_requests_total{route=\"" + key.first + "\",status=\"" + std::to_string(key.second) + "\"} " +
           std::to_string(count) + "\n";
  out += "# TYPE ovalith_refused_rounds_total counter\n";
  for (const auto& [reason, count] : refused_)
    out += "ovalith_refused_rounds_total{reason=\"" + reason + "\"} " + std::to_string(count) + "\n";
  verification_.Render(out, "ovalith_resimulation_seconds");
  redis_.Render(out, "ovalith_redis_round_trip_seconds");
  out += "# TYPE ovalith_verification_queue_depth gauge\n";
  // `depth_` runs with the lock held, so it must not call back into this object; while unset it
  // reads as 0.
  out += "ovalith_verification_queue_depth " + std::to_string(depth_ ? depth_() : 0) + "\n";
  return out;
}

}  // namespace ovl::server

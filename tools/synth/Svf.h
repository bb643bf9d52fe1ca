#pragma once
// State-variable filter (trapezoidal form): stays stable and smooth while its cutoff is swept,
// which the plucks, sweeps and pads all do.

namespace ovl::synth {

class Svf {
 public:
  struct Outputs {
    float low = 0.0f;
    float band = 0.0f;  // peaks at `q` times the input at the cutoff
    float high = 0.0f;
  };

  Svf() { SetCutoff(1000.0, 0.707); }
  // Cutoff is held below Nyquist; q = 0.707 is the flattest lowpass.
  void SetCutoff(double hz, double q);
  Outputs Process(float x);
  float Lowpass(float x) { return Process(x).low; }
  float Highpass(float x) { return Process(x).high; }

 private:
  double k = 1.0;
  double a1 = 0.0;
  double a2 = 0.0;
  double a3 = 0.0;
  double state1 = 0.0;
  double state2 = 0.0;
};

}  // namespace ovl::synth

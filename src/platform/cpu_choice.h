// One implementation of an operation, chosen from Cpu when the program starts
// and again whenever SetCpuFeatures changes Cpu, so that no call asks Cpu.
//
// An operation's own file holds its plain rule and one CpuChoice, made from a
// chooser that names the form to take for a set of features:
//
//   CpuChoice<void(std::uint16_t*, std::int32_t)> FillChoice([](const CpuFeatures& f) {
//     return f.lanes512 ? Fill512 : FillPlain;
//   });
//   void Fill(std::uint16_t* d, std::int32_t n) { FillChoice(d, n); }
//
// A CpuChoice lives for the whole program (a variable of namespace scope); it
// must not be called before its own file's variables are made.
#pragma once
#include <atomic>

#include "platform/cpu_features.h"

class CpuChoiceBase {
 public:
  CpuChoiceBase(const CpuChoiceBase&) = delete;
  CpuChoiceBase& operator=(const CpuChoiceBase&) = delete;
  // Every choice made again from features; SetCpuFeatures calls it.
  static void ChooseAll(const CpuFeatures& features);

 protected:
  // Joins the choices ChooseAll makes again.
  CpuChoiceBase();
  ~CpuChoiceBase() = default;

 private:
  virtual void Choose(const CpuFeatures& features) = 0;
  CpuChoiceBase* next_;
};

template <class Function>
class CpuChoice;

template <class Result, class... Arguments>
class CpuChoice<Result(Arguments...)> final : CpuChoiceBase {
 public:
  using Form = Result (*)(Arguments...);
  using Chooser = Form (*)(const CpuFeatures&);

  explicit CpuChoice(Chooser chooser) : chooser_(chooser) { Choose(Cpu); }
  Result operator()(Arguments... arguments) const { return Chosen()(arguments...); }
  Form Chosen() const { return form_.load(std::memory_order_relaxed); }

 private:
  void Choose(const CpuFeatures& features) override { form_.store(chooser_(features), std::memory_order_relaxed); }
  const Chooser chooser_;
  std::atomic<Form> form_{nullptr};
};

/*
 * Installs a glbinding after-callback that copies each call's function name and its parameters, as
 * strings, into calls_, and removes that callback on destruction. The query methods return
 * filtered copies of that list.
 */
#include "GlCallRecorder.h"

#include <glbinding/AbstractFunction.h>
#include <glbinding/AbstractValue.h>
#include <glbinding/FunctionCall.h>
#include <glbinding/callbacks.h>

#include <algorithm>

GlCallRecorder::GlCallRecorder() {
  // The callback captures this, so the recorder must outlive every GL call made while it is
  // installed. glbinding holds one after-callback, so a second recorder would replace this one.
  glbinding::setAfterCallback([this](const glbinding::FunctionCall& call) {
    GlCall recorded{call.function->name(), {}};
    for (const glbinding::AbstractValue* value : call.parameters) {
      recorded.arguments.push_back(value->asString());
    }
    calls_.push_back(std::move(recorded));
  });
  // The Parameters flag is needed for call.parameters to be filled in.
  glbinding::setCallbackMaskExcept(
      glbinding::CallbackMask::After | glbinding::CallbackMask::Parameters, {"glGetError"});
}

GlCallRecorder::~GlCallRecorder() {
  glbinding::setCallbackMask(glbinding::CallbackMask::None);
  glbinding::setAfterCallback(nullptr);
}

std::vector<std::string> GlCallRecorder::names() const {
  std::vector<std::string> result;
  for (const GlCall& call : calls_) result.push_back(call.name);
  return result;
}

std::vector<GlCall> GlCallRecorder::callsOf(const std::string& name) const {
  std::vector<GlCall> result;
  for (const GlCall& call : calls_) {
    if (call.name == name) result.push_back(call);
  }
  return result;
}

std::vector<std::string> OnlyNames(const std::vector<std::string>& names,
                                   const std::vector<std::string>& wanted) {
  std::vector<std::string> result;
  for (const std::string& name : names) {
    if (std::find(wanted.begin(), wanted.end(), name) != wanted.end()) result.push_back(name);
  }
  return result;
}

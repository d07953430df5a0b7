#pragma once

#include "services/localai/ChatProtocol.h"
#include "services/localai/LocalAIConfig.h"

#include <QCoroTask>
#include <QString>

// The application's only way to talk to a language model: the built-in engine when it is ready, else an
// Ollama server on this computer. Requests go to 127.0.0.1 only; `config` says where Ollama listens and how
// long a request may take.
namespace nomira::LocalAI {

// One chat exchange: the system text and the user text in, the model's reply out. The engine's state is
// read once per call, and a failing transport never falls back to the other. Throws nomira::Error:
// "LocalAI" 1 (Ollama gave no answer), "LocalAI" 2 (the built-in engine gave no answer), or "Network"
// with the transport's code when no reply came at all. `json` changes nothing: callers parse JSON
// themselves; `model` names the Ollama model (the built-in engine always runs "nomira").
QCoro::Task<QString> chat(Config config, QString system, QString user, bool json, double temperature,
                          QString model);

// Ollama's installed models; never throws.
QCoro::Task<Status> status(Config config);

// Whether a model can answer: the built-in engine is ready, or Ollama lists the model. Never throws.
QCoro::Task<bool> hasModel(Config config, QString name);

} // namespace nomira::LocalAI

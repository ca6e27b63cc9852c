#pragma once

namespace tessary {

// One process-wide instance per service class: a service derives from QObject
// and from Singleton<Itself>, and is reached as Service::instance(). The
// instance is built on first use (thread-safe, the language guards the static)
// and destroyed after main() returns, in reverse order of construction, so a
// service destructor must not need the application object or the event loop.
template <typename T>
class Singleton {
public:
    static T& instance()
    {
        static T s_inst;
        return s_inst;
    }

protected:
    Singleton() = default;
    ~Singleton() = default;
    Singleton(const Singleton&) = delete;
    Singleton& operator=(const Singleton&) = delete;
};

}  // namespace tessary

#pragma once

// One shape for every question a lower layer asks a higher one. The lower layer declares the question as an
// interface whose virtual functions answer as a program without the higher layer would (a working default), and
// derives it from Seam:
//
//     class RenderHost : public Seam<RenderHost> { ... };     // RenderHost.h
//     extern template class Seam<RenderHost>;                   // RenderHost.h, after the class
//     template class Seam<RenderHost>;                          // RenderHost.cpp
//
// The layer that answers installs its implementation through ScopedInstall, for the life of a scope or as a member
// of the object that owns the answer, so the previous host comes back however the installation ends: at the end
// of the scope, by an exception (a test's fatal-error handler throws) or with the owner.
//
// An interface that has no usable default of its own (an abstract store) names a Default class derived from it.
// The default host is made on first use and never destroyed: hosts are asked from other globals' destructors.
// Hosts are not copied, and are deleted through the interface.
template <class Interface, class Default = Interface>
class Seam
{
public:
    Seam() = default;
    Seam(const Seam&) = delete;
    Seam& operator=(const Seam&) = delete;
    virtual ~Seam() = default;

    // The installed host, or the default host when none is installed.
    static Interface& Get();
    // Installs a host (null or the default host: the default again) and answers the one installed before (null for
    // the default). The host must outlive its installation. Installers use ScopedInstall; tests of a seam itself
    // may call it directly.
    static Interface* Install(Interface* host);

private:
    static Interface& DefaultHost();
    static Interface* installed;
};

template <class Interface, class Default>
Interface* Seam<Interface, Default>::installed = nullptr;

template <class Interface, class Default>
Interface& Seam<Interface, Default>::Get()
{
    return installed ? *installed : DefaultHost();
}

template <class Interface, class Default>
Interface* Seam<Interface, Default>::Install(Interface* host)
{
    Interface* previous = installed;
    installed = host == &DefaultHost() ? nullptr : host;
    return previous;
}

template <class Interface, class Default>
Interface& Seam<Interface, Default>::DefaultHost()
{
    static Interface* host = new Default();
    return *host;
}

// Installs a host of a seam for its own life and puts back the one installed before when it ends. A guard made
// empty installs nothing until Install. Guards of one seam normally end in the reverse order of their start (scopes
// and members do); one that ends while a later guard still holds the seam leaves that guard's host in place and
// hands it what it would have put back, so no guard ever puts back a host that has gone.
template <class Interface>
class ScopedInstall
{
public:
    ScopedInstall() = default;
    explicit ScopedInstall(Interface* host) { Install(host); }
    ScopedInstall(const ScopedInstall&) = delete;
    ScopedInstall& operator=(const ScopedInstall&) = delete;
    ~ScopedInstall() { Restore(); }

    // Installs the host (this guard's earlier installation ends first).
    void Install(Interface* host)
    {
        Restore();
        previous = Interface::Install(host);
        below = top;
        top = this;
        active = true;
    }
    // Ends this guard's installation: the host installed before it comes back. Nothing when there is none.
    void Restore()
    {
        if (!active)
            return;
        active = false;
        if (top == this) {
            top = below;
            Interface::Install(previous);
            return;
        }
        for (ScopedInstall* later = top; later; later = later->below) {
            if (later->below == this) {
                later->below = below;
                later->previous = previous;
                return;
            }
        }
    }

private:
    // The latest guard of the seam still installed.
    static inline ScopedInstall* top = nullptr;
    ScopedInstall* below = nullptr;
    Interface* previous = nullptr;
    bool active = false;
};

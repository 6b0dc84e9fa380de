#pragma once

// What a backend keeps beside a resource's memory: the OpenGL backend's texture and buffer
// objects on the GPU. The shared resource classes own it and say when their bytes changed; the
// memory backend has none.
class GfxBacking
{
public:
    virtual ~GfxBacking() = default;
    // A write lock of the resource's memory ended (buffers): the copy elsewhere is out of date.
    virtual void Changed() {}
};

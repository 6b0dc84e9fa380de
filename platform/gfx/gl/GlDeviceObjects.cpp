/*
 * Holds the device's own GL objects (a vertex array, three framebuffers, a stream buffer, samplers
 * and the gamma pass) and uses them to bind targets, clear, copy and present. Ensure makes them
 * for the current context generation and has to run before the methods that bind them. BindTargets
 * remembers what is attached to drawFbo and skips repeated work; Clear and Copy attach their
 * surfaces to blitFbo and readFbo instead, so that memory stays true. Clear, Copy and Show still
 * change bindings, write masks and the scissor test, so state set for drawing has to be applied
 * again after them.
 */
#include "platform/gfx/gl/GlDeviceObjects.h"

#include <algorithm>
#include <cmath>

#include <QOpenGLFunctions_3_3_Core>
#include <QWindow>

#include "platform/gfx/gl/GlCore.h"

GlDeviceObjects::~GlDeviceObjects()
{
    // Generation 0 means Ensure never made anything. Names from a generation that is gone are not
    // deleted, because a newer context may have given the same numbers to other objects.
    if (!generation || !core.Alive(generation))
        return;
    QOpenGLFunctions_3_3_Core& f = core.Gl();
    f.glDeleteVertexArrays(1, &vao);
    GLuint fbos[3] = {drawFbo, readFbo, blitFbo};
    f.glDeleteFramebuffers(3, fbos);
    f.glDeleteBuffers(1, &streamVbo);
    gammaPass.Release(f, generation);
    f.glDeleteSamplers(static_cast<GLsizei>(kSamplers), samplers.data());
}

// Returns true only when it has just made the objects, which tells the caller that the context is
// new and holds none of the earlier state. Names of an older generation are overwritten without
// being deleted, as they mean nothing in the new context.
bool GlDeviceObjects::Ensure()
{
    if (generation == core.generation)
        return false;
    QOpenGLFunctions_3_3_Core& f = core.Gl();
    generation = core.generation;
    f.glGenVertexArrays(1, &vao);
    f.glGenFramebuffers(1, &drawFbo);
    f.glGenFramebuffers(1, &readFbo);
    f.glGenFramebuffers(1, &blitFbo);
    f.glGenBuffers(1, &streamVbo);
    f.glGenSamplers(static_cast<GLsizei>(kSamplers), samplers.data());
    // The pictures are kept top-down, which keeps the graphics layer's winding: the front faces
    // are the ones OpenGL counts as counter-clockwise.
    f.glFrontFace(GL_CCW);
    // The remembered attachments described the previous drawFbo; the new one has none.
    Forget();
    core.Check("device objects");
    return true;
}

// Drops only what is remembered, not the GL objects: the next BindTargets attaches everything
// again even for the same surfaces.
void GlDeviceObjects::Forget()
{
    attachmentsKnown = false;
    program = nullptr;
}

// Leaves drawFbo bound with the two surfaces attached. A missing colour target, or one without
// storage, returns false; a depth surface without storage is treated as no depth at all.
bool GlDeviceObjects::BindTargets(GlSurface* target, GlSurface* depthSurface)
{
    GlStorage targetStorage;
    if (!target || !target->Storage(&targetStorage))
        return false;
    GlStorage depthStorage;
    const bool withDepth = depthSurface && depthSurface->Storage(&depthStorage);
    QOpenGLFunctions_3_3_Core& f = core.Gl();
    f.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFbo);
    // Textures and renderbuffers are numbered separately, so texture 5 and renderbuffer 5 can both
    // exist; the name alone does not identify a picture. The level tells apart mip levels of one
    // texture.
    auto same = [](const GlStorage& x, const GlStorage& y) {
        return x.name == y.name && x.target == y.target && x.level == y.level && x.renderbuffer == y.renderbuffer;
    };
    // drawFbo was bound above, so returning here still leaves the right framebuffer in place.
    if (attachmentsKnown && same(boundColor, targetStorage) && boundHasDepth == withDepth &&
        (!withDepth || same(boundDepth, depthStorage)))
        return true;
    if (targetStorage.renderbuffer)
        f.glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, targetStorage.name);
    else
        f.glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, targetStorage.target, targetStorage.name,
                                 targetStorage.level);
    // Clears both the depth and the stencil point first. Going from a depth-stencil surface to a
    // depth-only one would otherwise leave the old stencil attached.
    f.glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
    if (withDepth) {
        const GLenum attachment = depthSurface->Layout().stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT;
        if (depthStorage.renderbuffer)
            f.glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, attachment, GL_RENDERBUFFER, depthStorage.name);
        else
            f.glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, attachment, depthStorage.target, depthStorage.name,
                                     depthStorage.level);
    }
    f.glDrawBuffer(GL_COLOR_ATTACHMENT0);
    boundColor = targetStorage;
    boundDepth = depthStorage;
    boundHasDepth = withDepth;
    attachmentsKnown = true;
    if (f.glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        core.context->AddError("incomplete framebuffer for drawing");
        // Forgotten again, so the next call retries and checks instead of taking the early return
        // with a broken framebuffer.
        attachmentsKnown = false;
        return false;
    }
    return true;
}

void GlDeviceObjects::Clear(GlSurface* surface, const GfxRect& r, uint32_t flags, GfxColor clearColor, float z,
                            uint32_t stencil)
{
    GlStorage s;
    if (!surface->Storage(&s))
        return;
    QOpenGLFunctions_3_3_Core& f = core.Gl();
    f.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, blitFbo);
    const bool isDepth = surface->IsDepth();
    // blitFbo keeps its attachments between calls, so a picture of the other kind, perhaps
    // smaller, could still be attached and limit the cleared area.
    f.glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    f.glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
    const GLenum attachment = isDepth ? (surface->Layout().stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT)
                                      : GL_COLOR_ATTACHMENT0;
    if (s.renderbuffer)
        f.glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, attachment, GL_RENDERBUFFER, s.name);
    else
        f.glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, attachment, s.target, s.name, s.level);
    f.glDrawBuffer(isDepth ? GL_NONE : GL_COLOR_ATTACHMENT0);
    f.glEnable(GL_SCISSOR_TEST);
    // Rows are stored top-down, so the rectangle needs no flip: left 10, top 20, right 110, bottom
    // 70 gives a scissor box at 10, 20 of 100 by 50.
    f.glScissor(r.left, r.top, r.right - r.left, r.bottom - r.top);
    GLbitfield bits = 0;
    // glClear obeys the write masks, so each buffer's mask is opened before it is cleared. The
    // colour is packed as alpha, red, green, blue from the top byte: 0xFF804000 gives red 128/255,
    // green 64/255, blue 0 and alpha 1.
    if (flags & D3DCLEAR_TARGET) {
        f.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        f.glClearColor(static_cast<float>((clearColor >> 16) & 0xFF) / 255.0f,
                       static_cast<float>((clearColor >> 8) & 0xFF) / 255.0f,
                       static_cast<float>(clearColor & 0xFF) / 255.0f, static_cast<float>(clearColor >> 24) / 255.0f);
        bits |= GL_COLOR_BUFFER_BIT;
    }
    if (flags & D3DCLEAR_ZBUFFER) {
        f.glDepthMask(GL_TRUE);
        f.glClearDepth(z);
        bits |= GL_DEPTH_BUFFER_BIT;
    }
    if (flags & D3DCLEAR_STENCIL) {
        f.glStencilMask(0xFF);
        f.glClearStencil(static_cast<GLint>(stencil & 0xFF));
        bits |= GL_STENCIL_BUFFER_BIT;
    }
    f.glClear(bits);
    f.glDisable(GL_SCISSOR_TEST);
    f.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    core.Check("clear");
}

// The source decides whether colour or depth is copied, and both ends use its attachment point, so
// the destination must be of the same kind.
void GlDeviceObjects::Copy(GlSurface* src, const GfxRect& s, GlSurface* dst, const GfxRect& d, GfxTextureFilter filter)
{
    GlStorage a;
    GlStorage b;
    if (!src->Storage(&a) || !dst->Storage(&b))
        return;
    QOpenGLFunctions_3_3_Core& f = core.Gl();
    const bool depth = src->IsDepth();
    const GLenum attachment =
        depth ? (src->Layout().stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT) : GL_COLOR_ATTACHMENT0;
    auto attach = [&](GLenum target, const GlStorage& st) {
        f.glFramebufferTexture2D(target, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
        f.glFramebufferTexture2D(target, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
        if (st.renderbuffer)
            f.glFramebufferRenderbuffer(target, attachment, GL_RENDERBUFFER, st.name);
        else
            f.glFramebufferTexture2D(target, attachment, st.target, st.name, st.level);
    };
    // The scissor test also clips blits, so one left on from drawing would cut the copy.
    f.glDisable(GL_SCISSOR_TEST);
    f.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    f.glDepthMask(GL_TRUE);
    f.glStencilMask(0xFF);
    f.glBindFramebuffer(GL_READ_FRAMEBUFFER, readFbo);
    attach(GL_READ_FRAMEBUFFER, a);
    f.glReadBuffer(depth ? GL_NONE : GL_COLOR_ATTACHMENT0);
    GLbitfield mask = GL_COLOR_BUFFER_BIT;
    if (depth)
        mask = GL_DEPTH_BUFFER_BIT | (src->Layout().stencil ? GL_STENCIL_BUFFER_BIT : 0);
    // OpenGL rejects a linear blit of depth or stencil, so those use nearest whatever the caller
    // asks for.
    const GLenum glFilter = (!depth && filter == D3DTEXF_LINEAR) ? GL_LINEAR : GL_NEAREST;
    const bool sameSize = (s.right - s.left) == (d.right - d.left) && (s.bottom - s.top) == (d.bottom - d.top);
    GLuint resolved = 0;
    GLuint resolveFbo = 0;
    // OpenGL does not allow scaling in a blit from a multisampled framebuffer. The whole surface
    // is resolved, not just the rectangle, so the source coordinates stay valid for the second
    // blit.
    if (src->IsMultisampled() && !sameSize) {
        // A multisampled picture is resolved at its own size before it can be scaled.
        f.glGenRenderbuffers(1, &resolved);
        f.glBindRenderbuffer(GL_RENDERBUFFER, resolved);
        f.glRenderbufferStorage(GL_RENDERBUFFER, src->Layout().internalFormat, static_cast<GLsizei>(src->Width()),
                                static_cast<GLsizei>(src->Height()));
        f.glGenFramebuffers(1, &resolveFbo);
        f.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFbo);
        f.glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, resolved);
        const auto w = static_cast<GLint>(src->Width());
        const auto h = static_cast<GLint>(src->Height());
        f.glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        // The final blit now reads the resolved picture; a new framebuffer reads from colour
        // attachment 0 by default.
        f.glBindFramebuffer(GL_READ_FRAMEBUFFER, resolveFbo);
    }
    f.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, blitFbo);
    attach(GL_DRAW_FRAMEBUFFER, b);
    f.glDrawBuffer(depth ? GL_NONE : GL_COLOR_ATTACHMENT0);
    f.glBlitFramebuffer(s.left, s.top, s.right, s.bottom, d.left, d.top, d.right, d.bottom, mask, glFilter);
    f.glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    f.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    if (resolveFbo)
        f.glDeleteFramebuffers(1, &resolveFbo);
    if (resolved)
        f.glDeleteRenderbuffers(1, &resolved);
    core.Check("StretchRect");
}

void GlDeviceObjects::Show(GlSurface* picture, QWindow* w, bool windowed, const GfxGammaRamp& ramp)
{
    if (!w)
        return;
    // The surface type takes effect when the native window is created, so it is set only while
    // there is no handle yet.
    if (!w->handle() && w->surfaceType() != QSurface::OpenGLSurface)
        w->setSurfaceType(QSurface::OpenGLSurface);
    if (!w->isExposed() || w->width() <= 0 || w->height() <= 0)
        return;
    GlStorage front;
    if (!picture->Storage(&front) || !core.context->MakeCurrent(w))
        return;
    QOpenGLFunctions_3_3_Core& f = core.Gl();
    // Qt gives the size in logical units while OpenGL works in pixels: a width of 800 at ratio 1.5
    // is 1200 pixels.
    const qreal ratio = w->devicePixelRatio();
    const auto ww = static_cast<GLint>(std::lround(w->width() * ratio));
    const auto wh = static_cast<GLint>(std::lround(w->height() * ratio));
    const auto bw = static_cast<GLint>(picture->Width());
    const auto bh = static_cast<GLint>(picture->Height());
    // Windowed: the picture fills the window. Full screen: the whole picture, its aspect kept,
    // with black bars.
    GLint x0 = 0, y0 = 0, x1 = ww, y1 = wh;
    if (!windowed) {
        // The smaller ratio makes both sides fit. An 800x600 picture in a 1920x1080 window has
        // ratios 2.4 and 1.8, so it is shown at 1440x1080 with x0 = 240 and x1 = 1680.
        const double scale = std::min(static_cast<double>(ww) / bw, static_cast<double>(wh) / bh);
        const auto sw = static_cast<GLint>(std::lround(bw * scale));
        const auto sh = static_cast<GLint>(std::lround(bh * scale));
        x0 = (ww - sw) / 2;
        y0 = (wh - sh) / 2;
        x1 = x0 + sw;
        y1 = y0 + sh;
    }
    f.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, core.context->WindowFramebuffer());
    f.glDisable(GL_SCISSOR_TEST);
    f.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    f.glViewport(0, 0, ww, wh);
    f.glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    // Paints the bars; with the scissor test off it covers the whole window.
    f.glClear(GL_COLOR_BUFFER_BIT);
    const bool scaled = (x1 - x0) != bw || (y1 - y0) != bh;
    const bool throughRamp = !windowed && !GlGammaPass::IsIdentity(ramp) && !front.renderbuffer &&
                             front.target == GL_TEXTURE_2D && front.level == 0;
    // The ramp pass takes the lower edge, wh - y1, as its y. When it returns false, the picture is
    // still shown by the plain blit, without the ramp.
    if (!throughRamp || !gammaPass.Draw(f, core.generation, front.name, ramp, x0, wh - y1, x1 - x0, y1 - y0, scaled)) {
        f.glBindFramebuffer(GL_READ_FRAMEBUFFER, readFbo);
        f.glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, front.target, front.name, front.level);
        f.glReadBuffer(GL_COLOR_ATTACHMENT0);
        // Row 0 of the picture is its top; the window counts rows from the bottom.
        f.glBlitFramebuffer(0, 0, bw, bh, x0, wh - y0, x1, wh - y1, GL_COLOR_BUFFER_BIT,
                            scaled ? GL_LINEAR : GL_NEAREST);
        f.glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    }
    core.Check("Present (window)");
    core.context->SwapBuffers(w);
    // Moves the context off the window again once the swap is done.
    core.context->MakeCurrent();
}

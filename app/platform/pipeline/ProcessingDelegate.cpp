/*
 * Applies the dynamic correction tables to an interleaved 8- or 16-bit buffer with an OpenGL
 * fragment shader and writes the result back in place. ProcessingDelegateDynamic admits one caller
 * at a time and passes the call to ConnectorGL, which sends it by a blocking signal to a worker
 * thread. There ProcessingDelegateOpenGL uploads the pixels and tables as textures, draws one quad
 * into an offscreen framebuffer and reads it back. The context, program and image textures are
 * kept between passes, and cleanUp must release them on that same worker thread before it stops.
 */
#include "ProcessingDelegate.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QGuiApplication>
#include <QMutexLocker>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLShader>
#include <QOpenGLShaderProgram>
#include <QSettings>
#include <QSurfaceFormat>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <cstring>

// Qt carries signal arguments to another thread through its metatype system, which needs these
// pointer types declared here and registered in the ConnectorGL constructor.
Q_DECLARE_METATYPE(unsigned char*)
Q_DECLARE_METATYPE(const int*)
Q_DECLARE_METATYPE(int*)

static void initShaderResources() {
    // The macro declares a function at global scope, so it cannot be used inside a namespace; that
    // is why this wrapper stands outside the unnamed one.
    Q_INIT_RESOURCE(shaders);
}

namespace {

// Scale from integer table entries to floats: 65025 becomes 1.0 and 130050 becomes 2.0.
constexpr float kTableScale = 1.0f / 65025.0f;

// Passes the quad through unchanged. processDynamicRGBA looks up the attributes by the names
// position and texcoord, so renaming them here means changing them there too.
const char* kVertexShader =
    "#version 330 core\n"
    "in vec2 position;\n"
    "in vec2 texcoord;\n"
    "out vec2 textureCoordinate;\n"
    "void main() {\n"
    "    gl_Position = vec4(position, 0.0, 1.0);\n"
    "    textureCoordinate = texcoord;\n"
    "}\n";

int readDisplayMode() {
    QSettings settings(QStringLiteral("Tolvane"), QStringLiteral("LumoraKestrum"));
    // Read again for each pass, so a changed setting applies without recreating the delegate; a
    // missing one counts as 0.
    return settings.value(QStringLiteral("displayMode"), 0).toInt();
}

QOpenGLExtraFunctions* glf() {
    QOpenGLContext* ctx = QOpenGLContext::currentContext();
    // OpenGL functions belong to the context current on the calling thread; without one there is
    // nothing to call, and callers must handle null.
    return ctx ? ctx->extraFunctions() : nullptr;
}

}  // namespace

const char* GetGLErrorStr(unsigned code) {
    // The cases are the decimal values of the OpenGL error constants, for example 1280 for
    // GL_INVALID_ENUM (0x0500).
    switch (code) {
        case 0:
            return "No error";
        case 1280:
            return "Invalid enum";
        case 1281:
            return "Invalid value";
        case 1282:
            return "Invalid operation";
        case 1283:
            return "Stack overflow";
        case 1284:
            return "Stack underflow";
        case 1285:
            return "Out of memory";
        default:
            return "Unknown error";
    }
}

void CheckGLError(const char* where) {
    if (!where) return;
    QOpenGLExtraFunctions* f = glf();
    if (!f) return;
    // glGetError reports and clears one recorded error at a time, so the loop runs until none is
    // left; otherwise an old error would be blamed on a later call.
    for (GLenum e = f->glGetError(); e != GL_NO_ERROR; e = f->glGetError())
        std::printf("GL Error: %s : %u %s\n", where, static_cast<unsigned>(e), GetGLErrorStr(e));
}

// ---- ProcessingDelegateOpenGL

ProcessingDelegateOpenGL::ProcessingDelegateOpenGL()
    : m_global(64, 0.0f), m_local(16 * 512 * 2, 0.0f), m_fusion(256, 0.0f) {
    initShaderResources();
    // Runs on the constructing thread. With no context current and no surface yet, this call makes
    // just the offscreen surface; the context follows at the first pass, on the thread that runs
    // it.
    currentContextGL();
    if (QOpenGLContext* ctx = QOpenGLContext::currentContext()) {
        QOpenGLFunctions* f = ctx->functions();
        qDebug("GL_VENDOR: %s\n", reinterpret_cast<const char*>(f->glGetString(GL_VENDOR)));
        std::printf("GL_VERSION: %s\n", reinterpret_cast<const char*>(f->glGetString(GL_VERSION)));
        f->initializeOpenGLFunctions();
    }
}

ProcessingDelegateOpenGL::~ProcessingDelegateOpenGL() {
    // After cleanUp the program, shader and context pointers are null, so these deletes do nothing
    // and the surface is what remains to be destroyed.
    delete m_program;
    delete m_vertexShader;
    delete m_fragmentShader;
    delete m_context;
    delete m_surface;  // on the thread that made it
}

QOpenGLContext* ProcessingDelegateOpenGL::currentContextGL() {
    // After the first successful pass the context stays current on the worker thread, so later
    // passes return here and keep the linked program.
    if (QOpenGLContext* current = QOpenGLContext::currentContext()) return current;
    if (QCoreApplication* app = QCoreApplication::instance())
        qDebug() << "LMVDFR: QApplication::instance()->thread()" << app->thread();
    qDebug() << "LMVDFR: transcode thread:" << QThread::currentThread();
    QSurfaceFormat format;
    format.setVersion(4, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    // A context that exists but is not current here is replaced, not revived; the program is then
    // linked anew for its successor.
    if (m_context) {
        m_context->doneCurrent();
        delete m_context;
        m_context = nullptr;
    }
    bool made = false;
    if (m_surface) {
        m_context = new QOpenGLContext();
        // The format must be set before create(), which is when the context takes it.
        m_context->setFormat(format);
        if (!m_context->create()) {
            delete m_context;
            m_context = nullptr;
            qWarning("LMVDFR: Unable to create context");
        } else {
            made = true;
        }
    } else if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        m_surface = new QOffscreenSurface();
        m_surface->setFormat(format);
        m_surface->create();
        if (!m_surface->isValid()) qWarning("LMVDFR: Unable to create the Offscreen surface");
    } else {
        qWarning("LMVDFR: Unable to create the Offscreen surface");
    }
    // Shader programs belong to a context, so linking happens when a new one has been made
    // current. If linking fails the context is still returned, and m_program stays null as the
    // sign of failure.
    if (made && m_surface->isValid() && m_context->makeCurrent(m_surface)) linkGLProgram();
    return QOpenGLContext::currentContext();
}

unsigned ProcessingDelegateOpenGL::newTexture(int width, int height, bool nearest) {
    QOpenGLExtraFunctions* f = glf();
    if (!f) return 0;
    GLuint texture = 0;
    f->glGenTextures(1, &texture);
    f->glBindTexture(GL_TEXTURE_2D, texture);
    f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // The default minifying filter expects mipmaps; as none are made, the texture would be
    // incomplete without this setting.
    f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, nearest ? GL_NEAREST : GL_LINEAR);
    f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, nearest ? GL_NEAREST : GL_LINEAR);
    // Allocates storage without filling it. The sample size comes from m_is16, so that member must
    // be up to date before the call.
    f->glTexImage2D(GL_TEXTURE_2D, 0, m_is16 ? GL_RGBA16 : GL_RGBA8, width, height, 0, GL_RGBA,
                    m_is16 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_BYTE, nullptr);
    return texture;
}

void ProcessingDelegateOpenGL::releaseTextures() {
    // Needs the context that owns the textures to be current. Without a context the names are
    // merely forgotten.
    QOpenGLExtraFunctions* f = glf();
    if (f) {
        if (m_inputTexture) f->glDeleteTextures(1, &m_inputTexture);
        if (m_outputTexture) f->glDeleteTextures(1, &m_outputTexture);
    }
    m_inputTexture = 0;
    m_outputTexture = 0;
}

bool ProcessingDelegateOpenGL::linkGLProgram() {
    // The program does not take ownership of shaders added with addShader, so all three objects
    // are deleted separately. m_program stays null until a link is attempted, so a compile error
    // leaves no stale program behind.
    delete m_program;
    delete m_vertexShader;
    delete m_fragmentShader;
    m_program = nullptr;
    m_vertexShader = new QOpenGLShader(QOpenGLShader::Vertex);
    m_fragmentShader = new QOpenGLShader(QOpenGLShader::Fragment);
    if (!m_vertexShader->compileSourceCode(kVertexShader)) {
        qWarning("ERROR shader vertex: %s", qPrintable(m_vertexShader->log()));
        return false;
    }
    // Read from the Qt resources that initShaderResources registers in the constructor.
    if (!m_fragmentShader->compileSourceFile(QStringLiteral(":/shaders/dynamic.fsh"))) {
        qWarning("ERROR shader fragment: %s", qPrintable(m_fragmentShader->log()));
        return false;
    }
    m_program = new QOpenGLShaderProgram();
    m_program->addShader(m_vertexShader);
    m_program->addShader(m_fragmentShader);
    if (!m_program->link()) {
        qWarning("ERROR linkGLProgram: %s", qPrintable(m_program->log()));
        delete m_program;
        // processDynamicRGBA tests this pointer before drawing, so a program that failed to link
        // must not remain in it.
        m_program = nullptr;
        return false;
    }
    return true;
}

void ProcessingDelegateOpenGL::buildTextureTables(const int32_t* global, const int32_t* local,
                                                  const int32_t* fusion, int strength,
                                                  float* global64, float* local512x16x2,
                                                  float* fusion256) {
    // Strength blends between no change and the full table: the first value of each pair moves
    // from 1, the second from 0. At strength 50 a pair (130050, 65025) scales to (2.0, 1.0) and
    // becomes (1.5, 0.5). Strengths above 100 act as 100.
    const float s = std::clamp(static_cast<float>(strength) / 100.0f, 0.0f, 1.0f);
    std::fill(global64, global64 + 64, 0.0f);
    for (int knot = 0; knot < 9; ++knot)
        for (int ch = 0; ch < 3; ++ch) {
            const int i = knot * 6 + ch * 2;
            // The 9 knots x 3 channels x 2 values fill floats 5 to 58 of the 64; the rest stay 0.
            // The last pair has i = 8 * 6 + 2 * 2 = 52 and lands in 57 and 58.
            global64[5 + i] = (1.0f - s) + s * (static_cast<float>(global[i]) * kTableScale);
            global64[5 + i + 1] = s * (static_cast<float>(global[i + 1]) * kTableScale);
        }
    std::fill(local512x16x2, local512x16x2 + 16 * 512 * 2, 0.0f);
    for (int row = 0; row < 16; ++row)
        for (int column = 0; column < 16; ++column) {
            // The 16 x 16 grid is stored row by row with 54 integers per node, so local must hold
            // 13824. Row 1, column 2 starts at 18 * 54 = 972.
            const int32_t* node = local + (row * 16 + column) * 54;
            for (int knot = 0; knot < 9; ++knot)
                for (int ch = 0; ch < 3; ++ch) {
                    const int i = knot * 6 + ch * 2;
                    // A node takes 27 neighbouring texels of two floats, one texel per knot and
                    // channel. Column 0 starts at texel 40 and column 15 ends at 40 + 405 + 24 + 2
                    // = 471, which leaves 40 zero texels on either side of the 512-wide row.
                    float* texel =
                        local512x16x2 + (row * 512 + 40 + 27 * column + 3 * knot + ch) * 2;
                    texel[0] = (1.0f - s) + s * (static_cast<float>(node[i]) * kTableScale);
                    texel[1] = s * (static_cast<float>(node[i + 1]) * kTableScale);
                }
        }
    // The fusion table is scaled but not blended by strength.
    for (int i = 0; i < 256; ++i) fusion256[i] = static_cast<float>(fusion[i]) * kTableScale;
}

void ProcessingDelegateOpenGL::processDynamicRGBA(unsigned char* pixels, bool is16, bool isBGR,
                                                  bool hasAlpha, int width, int height, int stride,
                                                  const int* global, const int* local,
                                                  const int* fusion, int strength, int whiteBalance,
                                                  int* result) {
    int ignored = 0;
    int& out = result ? *result : ignored;
    // Failure is the preset answer, so the early returns below need not set it; 1 is stored for a
    // finished or unneeded pass.
    out = 0;
    const int displayMode = readDisplayMode();
    // Zero or negative strength means nothing to do and counts as success. It is tested before the
    // pointers, so null tables are accepted in this case.
    if (strength < 1) {
        out = 1;
        return;
    }
    if (!global || !local || !fusion || !pixels || width <= 0 || height <= 0) return;
    const int sampleBytes = is16 ? 2 : 1;
    const int samples = hasAlpha ? 4 : 3;
    // A row must hold its pixels: 100 pixels of 16-bit RGB need a stride of at least 600. The
    // product is formed in long long because it could overflow an int.
    if (static_cast<long long>(width) * samples * sampleBytes > stride) return;
    // The textures and the staging buffer fit one size and depth, so a change in either discards
    // them and they are made again below. m_is16 must be updated before newTexture reads it.
    if (width != m_width || height != m_height || is16 != m_is16) {
        if (QOpenGLContext::currentContext()) releaseTextures();
        m_inputTexture = m_outputTexture = 0;
        // Swapping with an empty vector gives the memory back; clear() would keep the capacity.
        std::vector<uint8_t>().swap(m_staging);
        m_width = width;
        m_height = height;
        m_is16 = is16;
    }

    // Input layout.
    const size_t rowBytes = static_cast<size_t>(width) * 4 * sampleBytes;
    // Tightly packed RGBA can be uploaded and read back in the caller's buffer. At 100 pixels of 8
    // bits a stride of 400 qualifies, while 416 goes through the staging copy because the
    // transfers assume rows without padding.
    const bool direct = hasAlpha && !isBGR && static_cast<size_t>(stride) == rowBytes;
    if (!direct) {
        if (m_staging.size() != rowBytes * height) {
            try {
                m_staging.assign(rowBytes * height, 0);
            } catch (...) {
                // Out of memory ends the pass with result 0 and the pixels untouched, and keeps
                // the exception from leaving a Qt slot.
                return;
            }
        }
        // Source positions of red and blue: a BGR pixel has red at sample 2 and blue at sample 0.
        // The staging rows are thus in RGBA order whatever the input.
        const int first = isBGR ? 2 : 0, third = isBGR ? 0 : 2;
        for (int y = 0; y < height; ++y) {
            const uint8_t* s = pixels + static_cast<size_t>(y) * stride;
            uint8_t* d = m_staging.data() + y * rowBytes;
            for (int x = 0; x < width; ++x, s += samples * sampleBytes, d += 4 * sampleBytes) {
                std::memcpy(d, s + first * sampleBytes, sampleBytes);
                std::memcpy(d + sampleBytes, s + sampleBytes, sampleBytes);
                std::memcpy(d + 2 * sampleBytes, s + third * sampleBytes, sampleBytes);
                // Pixels without alpha get a fully opaque one: 255, or 65535 in 16 bits.
                if (hasAlpha)
                    std::memcpy(d + 3 * sampleBytes, s + 3 * sampleBytes, sampleBytes);
                else
                    std::memset(d + 3 * sampleBytes, 0xFF, sampleBytes);
            }
        }
    }

    // The first pass on this thread creates the context and links the program here. A context made
    // elsewhere is not enough: without the program and surface of this object the pass fails.
    QOpenGLContext* ctx = currentContextGL();
    if (!ctx || !m_program || !m_surface) return;
    ctx->makeCurrent(m_surface);
    QOpenGLExtraFunctions* f = ctx->extraFunctions();
    const GLenum type = is16 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_BYTE;
    const void* upload = direct ? static_cast<const void*>(pixels) : m_staging.data();

    f->glActiveTexture(GL_TEXTURE0);
    if (!m_inputTexture) m_inputTexture = newTexture(width, height, false);
    f->glBindTexture(GL_TEXTURE_2D, m_inputTexture);
    f->glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Replaces the contents of the existing texture, so passes of unchanged size need no new
    // storage.
    f->glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, type, upload);

    buildTextureTables(global, local, fusion, strength, m_global.data(), m_local.data(),
                       m_fusion.data());

    // Output target.
    if (!m_outputTexture) m_outputTexture = newTexture(width, height, false);
    GLuint fbo = 0;
    f->glGenFramebuffers(1, &fbo);
    const GLuint target = fbo ? fbo : ctx->defaultFramebufferObject();
    f->glBindFramebuffer(GL_FRAMEBUFFER, target);
    f->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_outputTexture,
                              0);
    const GLenum drawBuffer = GL_COLOR_ATTACHMENT0;
    f->glDrawBuffers(1, &drawBuffer);
    const GLenum status = f->glCheckFramebufferStatus(GL_FRAMEBUFFER);
    // An incomplete framebuffer does not stop the drawing calls, but it blocks the read-back
    // below, so the caller's pixels stay as they were.
    const bool ready = status == GL_FRAMEBUFFER_COMPLETE;
    if (!ready) std::printf("fbo: %d\n", static_cast<int>(status));

    bool bound = m_program->bind();
    if (!bound) qWarning("FAILED m_program->bind(): %s", qPrintable(m_program->log()));

    GLuint tables[3] = {0, 0, 0};
    if (bound) {
        m_program->setUniformValue("divider", 0.0f);
        m_program->setUniformValue("displayMode", displayMode);
        // The percentage becomes a fraction: 50 is passed as 0.5.
        m_program->setUniformValue("whiteBalance", static_cast<float>(whiteBalance) / 100.0f);
        m_program->setUniformValue("orientation", 0);
        // A sampler uniform takes the number of a texture unit, not a texture name; unit 0 is
        // where the input is bound before drawing.
        m_program->setUniformValue("inputImageTexture", 0);
        f->glGenTextures(3, tables);
        // Each row pairs a sampler name with its unit and layout; the sizes must agree with what
        // buildTextureTables fills. The local table has two floats per texel, so 512 x 16 texels
        // use 16384 floats.
        struct Table {
            int unit;
            const char* name;
            GLint internal;
            GLenum format;
            int width, height;
            const float* data;
        } const list[3] = {{5, "globalTransform", GL_R32F, GL_RED, 64, 1, m_global.data()},
                           {6, "localTransform", GL_RG32F, GL_RG, 512, 16, m_local.data()},
                           {7, "fusionTransform", GL_R32F, GL_RED, 256, 1, m_fusion.data()}};
        for (int i = 0; i < 3; ++i) {
            f->glActiveTexture(GL_TEXTURE0 + list[i].unit);
            // Rectangle textures are addressed by whole texel positions, and nearest filtering
            // keeps neighbouring table entries from mixing.
            f->glBindTexture(GL_TEXTURE_RECTANGLE, tables[i]);
            f->glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            f->glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            f->glTexImage2D(GL_TEXTURE_RECTANGLE, 0, list[i].internal, list[i].width,
                            list[i].height, 0, list[i].format, GL_FLOAT, list[i].data);
            m_program->setUniformValue(list[i].name, list[i].unit);
        }
        // The loop leaves unit 7 active, and creating the output texture bound that one to unit 0.
        // Without this rebinding the first pass would sample its own target instead of the input.
        f->glActiveTexture(GL_TEXTURE0);
        f->glBindTexture(GL_TEXTURE_2D, m_inputTexture);

        // Four vertices of x, y, u, v that cover the whole target as a strip. The bottom edge y =
        // -1 has v = 0, so the first uploaded row is drawn into framebuffer row 0 and read back
        // first: the image is not flipped.
        const GLfloat quad[16] = {-1, -1, 0, 0, 1, -1, 1, 0, -1, 1, 0, 1, 1, 1, 1, 1};
        GLuint vao = 0, vbo = 0;
        f->glGenVertexArrays(1, &vao);
        // The core profile has no default vertex array, so the attribute settings and the draw
        // need one bound.
        f->glBindVertexArray(vao);
        f->glGenBuffers(1, &vbo);
        f->glBindBuffer(GL_ARRAY_BUFFER, vbo);
        f->glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
        const int position = m_program->attributeLocation("position");
        const int texcoord = m_program->attributeLocation("texcoord");
        // The location is -1 when the linked program has no such active attribute, and then there
        // is nothing to enable.
        if (position >= 0) {
            f->glEnableVertexAttribArray(position);
            f->glVertexAttribPointer(position, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(GLfloat), nullptr);
        }
        if (texcoord >= 0) {
            f->glEnableVertexAttribArray(texcoord);
            // A vertex is 16 bytes: the position at offset 0, the texture coordinate at offset 8.
            f->glVertexAttribPointer(texcoord, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(GLfloat),
                                     reinterpret_cast<const void*>(2 * sizeof(GLfloat)));
        }
        // Matches the viewport to the image so that one fragment is produced per pixel.
        f->glViewport(0, 0, width, height);
        f->glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        f->glBindVertexArray(0);
        f->glDeleteBuffers(1, &vbo);
        f->glDeleteVertexArrays(1, &vao);
        f->glDeleteTextures(3, tables);
        m_program->release();
    }

    // The first write to the caller's pixels comes here, after the drawing, so an earlier failure
    // leaves them unchanged.
    if (ready && bound) {
        f->glPixelStorei(GL_PACK_ALIGNMENT, 1);
        if (direct) {
            f->glReadPixels(0, 0, width, height, GL_RGBA, type, pixels);
        } else {
            f->glReadPixels(0, 0, width, height, GL_RGBA, type, m_staging.data());
            // The reverse of the input shuffle: red returns to sample 2 of a BGR pixel. Padding at
            // the end of a row is not written.
            const int first = isBGR ? 2 : 0, third = isBGR ? 0 : 2;
            for (int y = 0; y < height; ++y) {
                uint8_t* d = pixels + static_cast<size_t>(y) * stride;
                const uint8_t* s = m_staging.data() + y * rowBytes;
                for (int x = 0; x < width; ++x, d += samples * sampleBytes, s += 4 * sampleBytes) {
                    std::memcpy(d + first * sampleBytes, s, sampleBytes);
                    std::memcpy(d + sampleBytes, s + sampleBytes, sampleBytes);
                    std::memcpy(d + third * sampleBytes, s + 2 * sampleBytes, sampleBytes);
                    // For three-sample pixels the added alpha is dropped; copying it would
                    // overwrite the next pixel or run past the row.
                    if (hasAlpha)
                        std::memcpy(d + 3 * sampleBytes, s + 3 * sampleBytes, sampleBytes);
                }
            }
        }
    }
    // Detaches the temporary framebuffer before deleting it. Both image textures are kept for the
    // next pass.
    f->glBindFramebuffer(GL_FRAMEBUFFER, ctx->defaultFramebufferObject());
    if (fbo) f->glDeleteFramebuffers(1, &fbo);
    out = (ready && bound) ? 1 : 0;
}

void ProcessingDelegateOpenGL::cleanUp() {
    // Textures can be deleted only with their context current, so this comes first and the context
    // itself goes last. The method must run on the thread that uses the context.
    if (m_context && m_surface) m_context->makeCurrent(m_surface);
    if (QOpenGLContext::currentContext()) releaseTextures();
    m_inputTexture = m_outputTexture = 0;
    delete m_program;
    delete m_vertexShader;
    delete m_fragmentShader;
    m_program = nullptr;
    m_vertexShader = m_fragmentShader = nullptr;
    std::vector<uint8_t>().swap(m_staging);
    if (m_context) {
        m_context->doneCurrent();
        delete m_context;  // on the thread it was current on
        m_context = nullptr;
    }
    // A later pass has a width and height above 0, so zeros make it see a new size and build
    // everything again. The surface is kept for that purpose.
    m_width = m_height = 0;
}

// ---- ConnectorGL

ConnectorGL::ConnectorGL() {
    // Must precede the connections below, since a queued connection looks its argument types up by
    // name.
    qRegisterMetaType<unsigned char*>("unsigned char*");
    qRegisterMetaType<const int*>("const int*");
    qRegisterMetaType<int*>("int*");
    // Built before the move so that its offscreen surface is made on the constructing thread; its
    // slots then run on the worker. It has no parent, as moveToThread requires.
    m_gl = new ProcessingDelegateOpenGL();
    m_thread = new QThread(this);
    m_gl->moveToThread(m_thread);
    m_thread->start(QThread::InheritPriority);
    // Blocking delivery keeps the emitter waiting until the slot returns. The raw pointers in the
    // arguments, including the address of a local result, therefore stay valid throughout the
    // pass.
    connect(this, &ConnectorGL::signalProcessDynamicRGBA, m_gl,
            &ProcessingDelegateOpenGL::processDynamicRGBA, Qt::BlockingQueuedConnection);
    connect(this, &ConnectorGL::cleanUp, m_gl, &ProcessingDelegateOpenGL::cleanUp,
            Qt::BlockingQueuedConnection);
}

ConnectorGL::~ConnectorGL() {
    // The order matters: the blocking signal needs the worker's event loop still running, and the
    // object may be deleted from here once the thread has ended. m_thread itself is freed as a
    // child of this object.
    emit cleanUp();
    m_thread->quit();
    m_thread->wait();
    delete m_gl;
}

bool ConnectorGL::slotProcessDynamicRGBA(unsigned char* pixels, bool is16, bool isBGR,
                                         bool hasAlpha, int width, int height, int stride,
                                         const int* global, const int* local, const int* fusion,
                                         int strength, int whiteBalance) {
    if (QThread::currentThread() == m_thread)
        return false;  // a blocking call from the OpenGL thread itself would never return
    int result = 0;
    // The slot stores its answer through the last argument before emit returns, so result can be
    // read right after without a lock.
    emit signalProcessDynamicRGBA(pixels, is16, isBGR, hasAlpha, width, height, stride, global,
                                  local, fusion, strength, whiteBalance, &result);
    return result == 1;
}

// ---- ProcessingDelegateDynamic

ProcessingDelegateDynamic::ProcessingDelegateDynamic() : m_connector(new ConnectorGL()) {}

ProcessingDelegateDynamic::~ProcessingDelegateDynamic() = default;

bool ProcessingDelegateDynamic::processDynamic(uint8_t* pixels, bool is16, bool isBGR,
                                               bool hasAlpha, int width, int height, int stride,
                                               const int32_t* global, const int32_t* local,
                                               const int32_t* fusion, int strength,
                                               int whiteBalance) {
    // Held for the whole pass, so calls from several threads take turns and the shared textures
    // and staging buffer serve one image at a time.
    QMutexLocker lock(&m_mutex);
    return m_connector->slotProcessDynamicRGBA(pixels, is16, isBGR, hasAlpha, width, height, stride,
                                               global, local, fusion, strength, whiteBalance);
}

// ---- AutoLMVProcessingDelegate

AutoLMVProcessingDelegate::AutoLMVProcessingDelegate(bool enabled)
    : m_delegate(enabled ? new ProcessingDelegateDynamic() : nullptr) {}

AutoLMVProcessingDelegate::~AutoLMVProcessingDelegate() {
    // Null when constructed disabled, in which case delete does nothing.
    delete m_delegate;
}

// The OpenGL processing delegate: an offscreen OpenGL context on a thread of its own runs the
// dynamic tone correction; callers on any thread are served one at a time through a mutex and
// a blocking queued call.
#ifndef KESTRUM_PROCESSINGDELEGATE_H
#define KESTRUM_PROCESSINGDELEGATE_H

#include <QMutex>
#include <QObject>
#include <QOpenGLExtraFunctions>
#include <QString>
#include <memory>
#include <vector>

#include "ILMVProcessingDelegate.h"

class QOffscreenSurface;
class QOpenGLContext;
class QOpenGLShader;
class QOpenGLShaderProgram;
class QThread;

const char* GetGLErrorStr(unsigned code);
// Writes every pending OpenGL error with `where` to standard output; nothing when null.
void CheckGLError(const char* where);

// The OpenGL state; after construction it is only touched on its own thread.
class ProcessingDelegateOpenGL : public QObject {
    Q_OBJECT
public:
    ProcessingDelegateOpenGL();
    ~ProcessingDelegateOpenGL() override;

    QOpenGLContext* currentContextGL();
    unsigned newTexture(int width, int height, bool nearest);
    void releaseTextures();
    bool linkGLProgram();

    // Tables as the shader reads them, with the strength folded in (exposed for tests).
    static void buildTextureTables(const int32_t* global, const int32_t* local,
                                   const int32_t* fusion, int strength, float* global64,
                                   float* local512x16x2, float* fusion256);

public slots:
    void processDynamicRGBA(unsigned char* pixels, bool is16, bool isBGR, bool hasAlpha, int width,
                            int height, int stride, const int* global, const int* local,
                            const int* fusion, int strength, int whiteBalance, int* result);
    void cleanUp();

private:
    QOpenGLContext* m_context = nullptr;
    QOffscreenSurface* m_surface = nullptr;
    QOpenGLShaderProgram* m_program = nullptr;
    QOpenGLShader* m_vertexShader = nullptr;
    QOpenGLShader* m_fragmentShader = nullptr;
    unsigned m_inputTexture = 0;
    unsigned m_outputTexture = 0;
    int m_width = 0;
    int m_height = 0;
    bool m_is16 = false;
    std::vector<uint8_t> m_staging;
    std::vector<float> m_global;  // 64
    std::vector<float> m_local;   // 16 rows x 512 texels x 2
    std::vector<float> m_fusion;  // 256
};

class ConnectorGL : public QObject {
    Q_OBJECT
public:
    ConnectorGL();
    ~ConnectorGL() override;
    bool slotProcessDynamicRGBA(unsigned char* pixels, bool is16, bool isBGR, bool hasAlpha,
                                int width, int height, int stride, const int* global,
                                const int* local, const int* fusion, int strength,
                                int whiteBalance);

signals:
    void signalProcessDynamicRGBA(unsigned char* pixels, bool is16, bool isBGR, bool hasAlpha,
                                  int width, int height, int stride, const int* global,
                                  const int* local, const int* fusion, int strength,
                                  int whiteBalance, int* result);
    void cleanUp();

private:
    ProcessingDelegateOpenGL* m_gl;
    QThread* m_thread;
};

class ProcessingDelegateDynamic : public ILMVProcessingDelegate {
public:
    ProcessingDelegateDynamic();
    ~ProcessingDelegateDynamic() override;
    bool processDynamic(uint8_t* pixels, bool is16, bool isBGR, bool hasAlpha, int width,
                        int height, int stride, const int32_t* global, const int32_t* local,
                        const int32_t* fusion, int strength, int whiteBalance) override;

private:
    std::unique_ptr<ConnectorGL> m_connector;
    QMutex m_mutex;
};

// Made by start-up: holds a ProcessingDelegateDynamic when OpenGL is to be used.
class AutoLMVProcessingDelegate {
public:
    explicit AutoLMVProcessingDelegate(bool enabled);
    ~AutoLMVProcessingDelegate();
    AutoLMVProcessingDelegate(const AutoLMVProcessingDelegate&) = delete;
    AutoLMVProcessingDelegate& operator=(const AutoLMVProcessingDelegate&) = delete;
    ILMVProcessingDelegate* delegate() const { return m_delegate; }

private:
    ILMVProcessingDelegate* m_delegate = nullptr;
};

#endif

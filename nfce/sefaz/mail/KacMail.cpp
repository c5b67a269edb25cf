/*
 * Collects a mail message and its SMTP settings, then submits it at once or through a queue.
 * Enviar copies everything a submission needs into a TSubmissao, which goes either straight to
 * EnviarSmtp or into TFila, whose single worker sends in order. Failures reach the caller as
 * exceptions in the first case and through the result callback in the second. The worker shares
 * just the queue state with the calling thread, and destroying the component waits until that
 * queue is empty.
 */
#include "nfce/sefaz/mail/KacMail.h"

#include "nfce/sefaz/mail/EnvioSmtp.h"

#include <QFile>
#include <QFileInfo>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace Kestro::PDV::Fiscal {

namespace {

// A complete copy of one submission, so the component's settings and message can change while it
// waits its turn.
struct TSubmissao {
    TConfiguracaoSmtp Config;
    QString Remetente;
    QStringList Destinatarios;
    QByteArray Mensagem;
    TResultadoEnvioMail Resultado;
};

} // namespace

// Submissions of EnviarEmThread, one after another on one worker.
struct TKacMail::TFila {
    // Guards Pendentes and Parar, the state both threads use.
    std::mutex Mutex;
    std::condition_variable Sinal;
    std::deque<std::unique_ptr<TSubmissao>> Pendentes;
    bool Parar = false;
    std::thread Trabalhador;

    void Colocar(std::unique_ptr<TSubmissao> s) {
        std::lock_guard trava(Mutex);
        Pendentes.push_back(std::move(s));
        // The thread starts with the first submission and stays joinable until the destructor
        // joins it, so no second one is started.
        if (!Trabalhador.joinable()) Trabalhador = std::thread([this] { Executar(); });
        Sinal.notify_one();
    }

    void Executar() {
        for (;;) {
            std::unique_ptr<TSubmissao> s;
            {
                std::unique_lock trava(Mutex);
                // The condition is tested before waiting, so a signal given before the worker got
                // here is not lost, and a spurious wake-up just waits again.
                Sinal.wait(trava, [this] { return Parar || !Pendentes.empty(); });
                // Reached with an empty queue only when Parar is set. If three submissions are
                // pending when it is set, all three are still tried before the thread ends.
                if (Pendentes.empty()) return;
                s = std::move(Pendentes.front());
                Pendentes.pop_front();
            }
            bool ok = true;
            QString erro;
            // Sending happens with the lock released, so Colocar does not wait for the network. A
            // failure is caught here and the loop goes on with the next submission.
            try {
                EnviarSmtp(s->Config, s->Remetente, s->Destinatarios, s->Mensagem);
            } catch (const std::exception& e) {
                ok = false;
                erro = MensagemExcecao(e);
            }
            // Runs on the worker thread. The callback must not throw, since an exception leaving a
            // thread function ends the program.
            if (s->Resultado) s->Resultado(ok, erro);
        }
    }

    // What was handed over is still submitted (each bounded by its time-out).
    ~TFila() {
        {
            std::lock_guard trava(Mutex);
            // Set under the lock so the change cannot fall between the worker's test and its wait,
            // where the signal would be missed.
            Parar = true;
        }
        Sinal.notify_all();
        if (Trabalhador.joinable()) Trabalhador.join();
    }
};

TKacMail::TKacMail() = default;

TKacMail::~TKacMail() {
    // Waits for the worker while the rest of the component still exists, as a result callback may
    // still run.
    FFila.reset();
    FSenha.fill('\0');
}

void TKacMail::SetSenha(const QByteArray& valor) {
    FSenha.fill('\0');
    FSenha = valor;
}

void TKacMail::Limpar() {
    FMensagem.Para.clear();
    FMensagem.CC.clear();
    FMensagem.CCO.clear();
    FMensagem.ResponderPara.clear();
    Assunto.clear();
    Corpo.clear();
    CorpoAlternativo.clear();
    LimparAnexos();
}

// Shared by the four address lists. It throws before anything is appended, so a bad address leaves
// the list as it was; the stored address is trimmed, while the error shows it as typed.
TEnderecoMail TKacMail::Adicionado(const QString& endereco, const QString& nome) {
    const QString e = endereco.trimmed();
    if (!EnderecoMailValido(e)) throw EKacMail(QStringLiteral("Endereço de e-mail inválido: ") + endereco);
    return {e, nome};
}

void TKacMail::AdicionarDestinatario(const QString& endereco, const QString& nome) {
    FMensagem.Para.push_back(Adicionado(endereco, nome));
}

void TKacMail::AdicionarCC(const QString& endereco, const QString& nome) { FMensagem.CC.push_back(Adicionado(endereco, nome)); }

void TKacMail::AdicionarCCO(const QString& endereco, const QString& nome) {
    FMensagem.CCO.push_back(Adicionado(endereco, nome));
}

void TKacMail::AdicionarResponderPara(const QString& endereco, const QString& nome) {
    FMensagem.ResponderPara.push_back(Adicionado(endereco, nome));
}

void TKacMail::LimparAnexos() { FMensagem.Anexos.clear(); }

void TKacMail::AdicionarAnexo(const QString& arquivo) {
    QFile f(arquivo);
    if (!f.exists() || !f.open(QIODevice::ReadOnly)) throw EKacMail(QStringLiteral("Anexo não encontrado: ") + arquivo);
    FMensagem.Anexos.push_back({QFileInfo(arquivo).fileName(), f.readAll()});
}

void TKacMail::AdicionarAnexo(QIODevice* stream, const QString& nome) {
    if (!stream) throw EKacMail(QStringLiteral("Anexo sem conteúdo: ") + nome);
    if (!stream->isOpen() && !stream->open(QIODevice::ReadOnly))
        throw EKacMail(QStringLiteral("Anexo não pode ser lido: ") + nome);
    // A random-access stream is rewound, so one that was just written is attached whole. A
    // sequential one cannot seek and is read from where it stands. The stream remains the caller's
    // and is not closed here.
    if (!stream->isSequential()) stream->seek(0);
    AdicionarAnexo(stream->readAll(), nome);
}

void TKacMail::AdicionarAnexo(const QByteArray& dados, const QString& nome) { FMensagem.Anexos.push_back({nome, dados}); }

void TKacMail::Enviar() {
    if (Servidor.trimmed().isEmpty()) throw EKacMail(QStringLiteral("Servidor SMTP não informado"));
    if (Porta < 1 || Porta > 65535) throw EKacMail(QStringLiteral("Porta SMTP: informe um inteiro entre 1 e 65535."));
    auto s = std::make_unique<TSubmissao>();
    // The public fields are copied into the message at each call, so the values in force now are
    // the ones sent, and recipients and attachments stay for a further Enviar until cleared.
    FMensagem.De = {Remetente.trimmed(), NomeRemetente};
    FMensagem.Assunto = Assunto;
    FMensagem.Corpo = Corpo;
    FMensagem.CorpoAlternativo = CorpoAlternativo;
    FMensagem.HTML = HTML;
    s->Mensagem = MontarMensagemMime(FMensagem);
    // CCO addresses join the envelope recipients too, because the server delivers by this list and
    // not by the message headers. The same address in two lists appears twice.
    for (const auto* lista : {&FMensagem.Para, &FMensagem.CC, &FMensagem.CCO})
        for (const TEnderecoMail& e : *lista) s->Destinatarios << e.Endereco;
    if (s->Destinatarios.isEmpty()) throw EKacMail(QStringLiteral("Nenhum destinatário informado para o e-mail"));
    s->Remetente = FMensagem.De.Endereco;
    s->Config = TConfiguracaoSmtp{Servidor.trimmed(), Porta, Usuario, FSenha, SSL, TLS, TimeOut};
    if (!EnviarEmThread) {
        EnviarSmtp(s->Config, s->Remetente, s->Destinatarios, s->Mensagem);
        return;
    }
    // The handler is copied with the submission; assigning another one later affects just later
    // calls.
    s->Resultado = OnResultadoEnvio;
    if (!FFila) FFila = std::make_unique<TFila>();
    FFila->Colocar(std::move(s));
}

} // namespace Kestro::PDV::Fiscal

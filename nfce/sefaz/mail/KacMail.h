#pragma once
// TKacMail: the mail component the fiscal-document component sends through
// (the DANFE and XML of a sale, events). Holds the SMTP settings of the
// terminal and one message being put together: recipients, subject, body and
// its text form, attachments from files or from memory. Enviar submits it
// over SMTP (SMTPS or STARTTLS, authentication).
//
// Threads: used by one thread at a time; with EnviarEmThread the submission
// runs on a worker of its own (in order) and OnResultadoEnvio reports each
// outcome from that worker. The destructor waits for submissions in progress.
// Errors: EKacMail with a Portuguese text; the SMTP password never appears in
// one, nor in any log.
#include "nfce/sefaz/mail/MensagemMime.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <functional>
#include <memory>

namespace Kestro::PDV::Fiscal {

using TResultadoEnvioMail = std::function<void(bool enviado, const QString& erro)>;

class TKacMail {
public:
    TKacMail();
    ~TKacMail();
    TKacMail(const TKacMail&) = delete;
    TKacMail& operator=(const TKacMail&) = delete;

    // --- settings, as the terminal configuration holds them
    QString Remetente;                           // APP_EMAIL
    QString NomeRemetente;                       // the company's NOME_FANTASIA
    QString Servidor = QStringLiteral("localhost"); // SMTP_SERVIDOR
    int Porta = 25;                              // SMTP_PORTA
    QString Usuario;                             // SMTP_USUARIO
    const QByteArray& Senha() const { return FSenha; }
    void SetSenha(const QByteArray& valor);      // SMTP_SENHA
    bool SSL = false;                            // SMTP_SSL: implicit TLS (SMTPS)
    bool TLS = false;                            // SMTP_TLS: STARTTLS, required
    bool HTML = false;                           // the body is HTML (with its text form beside it)
    bool EnviarEmThread = false;                 // submit on a worker thread
    int TimeOut = 30000;                         // ms, one submission
    TResultadoEnvioMail OnResultadoEnvio;        // outcome of a submission on the worker

    // --- the message
    // Forgets recipients, subject, bodies and attachments (not the settings).
    void Limpar();
    void AdicionarDestinatario(const QString& endereco, const QString& nome = {});
    void AdicionarCC(const QString& endereco, const QString& nome = {});
    void AdicionarCCO(const QString& endereco, const QString& nome = {});
    void AdicionarResponderPara(const QString& endereco, const QString& nome = {});
    QString Assunto;
    QString Corpo;
    QString CorpoAlternativo;
    void LimparAnexos();
    // A file read now; throws EKacMail "Anexo não encontrado: <arquivo>".
    void AdicionarAnexo(const QString& arquivo);
    // The whole content of the stream (from its start), under that name.
    void AdicionarAnexo(QIODevice* stream, const QString& nome);
    void AdicionarAnexo(const QByteArray& dados, const QString& nome);

    // Submits the message. Checks the addresses, the server and the port
    // first (EKacMail). Blocks until the server accepted it, unless
    // EnviarEmThread: then it returns at once and the outcome goes to
    // OnResultadoEnvio.
    void Enviar();

    const TMensagemMail& Mensagem() const { return FMensagem; }

private:
    struct TFila;
    static TEnderecoMail Adicionado(const QString& endereco, const QString& nome);

    TMensagemMail FMensagem;
    QByteArray FSenha;
    std::unique_ptr<TFila> FFila;
};

} // namespace Kestro::PDV::Fiscal

#pragma once
// The simulated tax authority: routes a SOAP 1.2 request by its service
// path, validates the message against the published schema, checks the
// XML signatures with xmlsec1 against the test CA, applies the published
// rules of the services (README.md lists them with their codes), answers
// in the layouts of version 4.00 (events 1.00) and keeps what it recorded.
#include "Comportamentos.h"
#include "Estado.h"
#include "RegrasDocumento.h"
#include "ServidorTls.h"

#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <mutex>

struct _xmlNode;

namespace Kestro::Teste::Simulador {

class TSchemas;
class TVerificadorAssinatura;
struct TAutorizador;

struct TConfiguracao {
    int AtrasoMs = 0;
    bool FecharAposReceber = false;
    bool Http500 = false;
    QByteArray Redirecionar;
    int CodigoRedirecionamento = 302; // 301, 302, 303 or 307
    int RedirecionarVezes = 0;        // the next N requests only (0: every one)
    // service key (status, autorizacao, retautorizacao, consulta, inutilizacao, evento) -> cStat, xMotivo
    std::map<QString, std::pair<int, QString>> Rejeicoes;
    int EmProcessamento = 1; // answers 105 before a batch is processed
    int Ambiente = 2;        // tpAmb of the service
    // A hostile answer: the tpAmb written into the protocols of authorised
    // documents (0: the service's).
    int AmbienteProtocolo = 0;
    // States (letters, or "*") that accept a cancellation after its deadline with 155.
    QStringList CancelamentoTardio;
};

class TSefazSimulada {
public:
    TSefazSimulada(QString pastaSchemas, QString acPem, QString arquivoEstado, QString pastaRequisicoes,
                   TConfiguracao configuracao);
    ~TSefazSimulada();

    TResposta Atender(const TRequisicao& req);
    // One control line ("chave=valor"); the answer starts with "OK" or "ERRO".
    QString Controlar(const QString& linha);

private:
    struct TContexto;
    QByteArray StatusServico(TContexto& c);
    QByteArray Autorizacao(TContexto& c);
    QByteArray ProtocoloNFe(TContexto& c, _xmlNode* nfe);
    QByteArray RetAutorizacao(TContexto& c);
    QByteArray Consulta(TContexto& c);
    QByteArray Inutilizacao(TContexto& c);
    QByteArray Evento(TContexto& c);
    QByteArray RetornoEvento(TContexto& c, _xmlNode* evento, const TAutorizador& a);
    std::pair<int, QString> ReferenciaSubstituicao(const TNota& cancelada, const QString& chaveRef);
    void Contar(TContexto& c);
    // The simulator's clock: the computer's plus a shift tests set.
    qint64 Agora() const;
    bool AjustarRelogio(const QString& instante);
    QString NovoProtocolo(int cUF, qint64 agora);
    bool Inutilizado(const QString& cnpj, int modelo, int serie, int numero) const;
    void Salvar();
    void Carregar();

    QString FPastaSchemas, FArquivoEstado, FPastaRequisicoes;
    std::unique_ptr<TSchemas> FSchemas;
    std::unique_ptr<TVerificadorAssinatura> FAssinaturas;
    std::mutex FTrava;
    TConfiguracao FConfig;
    TProgramacao FProgramacao;
    TEstado FEstado;
    qint64 FDeslocamentoMs = 0; // kept by "normal"
    TCSCs FCSCs;                // the issuers' CSCs, as the authority knows them; kept by "normal"
};

} // namespace Kestro::Teste::Simulador

#pragma once
// The manual voiding of a range of numbers a supervisor asks for from the
// NFC-e maintenance: the request and its signature, the register's port (the
// maintenance owns the register), the send of one attempt and the
// coordinator that resumes a request until it is homologated, rejected or
// archived. Every resumption first settles what earlier runs left open and
// only then sends, under a new attempt identifier.
//
// Thread: the main thread, on the interactive NF-e component.
#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>
#include <memory>

#include "nfce/emission/InutilizacaoNFCe.h"
#include "nfce/emission/RegrasInutilizacao.h"

namespace Kestro::PDV::Fiscal {

// States of a manual voiding; the last three are final.
namespace EstadoInutilizacaoManual {
inline constexpr QLatin1String Solicitado{"SOLICITADO"};
inline constexpr QLatin1String Preparado{"PREPARADO"};
inline constexpr QLatin1String Transmitindo{"TRANSMITINDO"};
inline constexpr QLatin1String Desconhecido{"DESCONHECIDO"};
inline constexpr QLatin1String Homologado{"HOMOLOGADO"};
inline constexpr QLatin1String Rejeitado{"REJEITADO"};
inline constexpr QLatin1String Arquivado{"ARQUIVADO"};
} // namespace EstadoInutilizacaoManual

struct TPedidoInutilizacaoManual {
    QString ID; // GUID text
    QString CNPJ;
    QString UF;
    int Ambiente = 0;
    int Terminal = 0;
    int Operador = 0;
    TFaixaInutilizacaoNFCe Faixa;

    // ID canonical (upper case, no braces; EArgumentException "Identificacao
    // da inutilizacao invalida"), CNPJ trimmed, UF trimmed upper case,
    // justification trimmed.
    [[nodiscard]] TPedidoInutilizacaoManual Normalizado() const;
    // EArgumentException "Contexto da inutilizacao manual invalido", "CNPJ
    // invalido", then the range's rules.
    void Validar(const QDateTime& dataSolicitacao) const;
    // SHA-256 (lower-case hex) of the request's fixed JSON form; stored by
    // the register and compared on every load, so its form binds stored data.
    [[nodiscard]] QString Assinatura() const;
};

struct TInutilizacaoManual {
    TPedidoInutilizacaoManual Pedido;
    QString Estado;
    QString Hash;
    QDateTime CriadaEm;
    QDateTime PreparadaEm;
    QString XMLPreparado;
    QString XMLHash;
    QString Protocolo;
    QDateTime HomologadaEm;
    QDateTime ArquivadaEm;
    int OperadorArquivamento = 0;
    QString MotivoArquivamento;
};

struct TTentativaInutilizacaoManual {
    QString ID;
    QString Resultado;
    QString Mensagem;
    QDateTime IniciadaEm;
    QDateTime ConcluidaEm; // invalid while open
    QDateTime ReservaAte;
    bool TemRetornoTardio = false;
    bool TardioAplicado = false;
};

struct TContextoInutilizacaoManual {
    int Terminal = 0;
    int Ambiente = 0;
    QString CNPJ;
    QString UF;
};

class IValidadorInutilizacaoManual {
public:
    virtual ~IValidadorInutilizacaoManual() = default;
    virtual void Validar(const TPedidoInutilizacaoManual& pedido, const QString& xml) = 0;
};

class IPreparadorInutilizacaoManual {
public:
    virtual ~IPreparadorInutilizacaoManual() = default;
    virtual QString Preparar(const TPedidoInutilizacaoManual& pedido) = 0;
};

class ILeitorRetornoInutilizacaoManual {
public:
    virtual ~ILeitorRetornoInutilizacaoManual() = default;
    virtual TRetornoInutilizacaoNFCe Interpretar(const TInutilizacaoManual& pedido, const QString& xml,
                                                 bool mesmaTentativa) = 0;
};

// The register of manual voidings (the NFC-e maintenance's).
class IRegistroInutilizacaoManual {
public:
    virtual ~IRegistroInutilizacaoManual() = default;
    virtual TInutilizacaoManual Solicitar(const TPedidoInutilizacaoManual& pedido) = 0;
    virtual TInutilizacaoManual Carregar(const QString& id) = 0;
    virtual TInutilizacaoManual Preparar(const QString& id, const QString& xml, IValidadorInutilizacaoManual& validador) = 0;
    [[nodiscard]] virtual bool IniciarEnvio(const QString& id, const QString& tentativa, int segundos) = 0;
    virtual TInutilizacaoManual RecuperarEnvio(const QString& id, const QString& tentativa) = 0;
    virtual TInutilizacaoManual ReconciliarRetornoTardio(const QString& id, const QString& tentativa,
                                                         ILeitorRetornoInutilizacaoManual& leitor) = 0;
    virtual TInutilizacaoManual ArquivarSolicitacao(const QString& id, int terminal, int operador,
                                                    const QString& motivo) = 0;
    virtual QList<TTentativaInutilizacaoManual> ListarTentativas(const QString& id) = 0;
    virtual QList<TInutilizacaoManual> Listar(int terminal, bool somentePendentes, int limite) = 0;
    virtual TInutilizacaoManual ConcluirEnvio(const QString& id, const QString& tentativa,
                                              const TRetornoInutilizacaoNFCe& retorno) = 0;
};

class IGatewayInutilizacaoManual {
public:
    virtual ~IGatewayInutilizacaoManual() = default;
    virtual void Validar(const TInutilizacaoManual& pedido) = 0;
    virtual TRetornoInutilizacaoNFCe Transmitir(const TInutilizacaoManual& pedido) = 0;
};

// One send attempt of a registered request.
class TProcessadorInutilizacaoManual {
public:
    // EArgumentNilException "Registro" or "Gateway".
    TProcessadorInutilizacaoManual(std::shared_ptr<IRegistroInutilizacaoManual> registro,
                                   std::shared_ptr<IGatewayInutilizacaoManual> gateway);
    TInutilizacaoManual Executar(const QString& id, const QString& tentativa);

    static constexpr int SegundosEnvio = 120;

private:
    std::shared_ptr<IRegistroInutilizacaoManual> FRegistro;
    std::shared_ptr<IGatewayInutilizacaoManual> FGateway;
};

class TCoordenadorInutilizacaoManual {
public:
    // EArgumentNilException "Portas da inutilizacao manual" or
    // "GerarIdentidade"; EArgumentException "Contexto da inutilizacao manual
    // invalido". `antesPreparar` may be empty.
    TCoordenadorInutilizacaoManual(std::shared_ptr<IRegistroInutilizacaoManual> registro,
                                   std::shared_ptr<IGatewayInutilizacaoManual> gateway,
                                   std::shared_ptr<ILeitorRetornoInutilizacaoManual> leitor,
                                   std::shared_ptr<IPreparadorInutilizacaoManual> preparador,
                                   std::shared_ptr<IValidadorInutilizacaoManual> validador,
                                   TContextoInutilizacaoManual contexto, std::function<QString()> gerarIdentidade,
                                   std::function<void(const TPedidoInutilizacaoManual&)> antesPreparar = {});
    // The request as the run leaves it. EInvalidOpException "Pedido pertence
    // a outro terminal", "Pedido pertence a outro estabelecimento ou ambiente
    // fiscal. Confira a configuracao.".
    TInutilizacaoManual Retomar(const QString& id);

private:
    std::shared_ptr<IRegistroInutilizacaoManual> FRegistro;
    std::shared_ptr<IGatewayInutilizacaoManual> FGateway;
    std::shared_ptr<ILeitorRetornoInutilizacaoManual> FLeitor;
    std::shared_ptr<IPreparadorInutilizacaoManual> FPreparador;
    std::shared_ptr<IValidadorInutilizacaoManual> FValidador;
    TContextoInutilizacaoManual FContexto;
    std::function<QString()> FGerarIdentidade;
    std::function<void(const TPedidoInutilizacaoManual&)> FAntesPreparar;
};

} // namespace Kestro::PDV::Fiscal

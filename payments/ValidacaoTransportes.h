#pragma once
// Payment validation mode (PDV_VALIDACAO_TRANSPORTES=1 over the local
// validation mode): a synthetic test database runs whole sales with NFC-e
// transmission without any outside party. The "transports" answer from the
// scenario file "transportes-validacao.json" beside the executable and every
// simulated exchange is appended to "transportes-validacao.log" beside it;
// the position in a scenario is carried by that log. Before every simulated
// step the database is proved again to be the synthetic fixture, so nothing
// can act on a shop's real data.
//
// Thread: the caller's; nothing is kept between calls (environment, fixture
// rows, scenario and log are read each time). Failures raise
// EInvalidOpException with the texts below and log nothing for that step.
#include <QJsonObject>
#include <QString>
#include <memory>

#include "foundation/database/Conexao.h"
#include "nfce/emission/validation/FixtureValidacaoFiscal.h"

namespace Kestro::PDV::Pagamentos {

inline constexpr char VariavelValidacaoTransportes[] = "PDV_VALIDACAO_TRANSPORTES";
// The synthetic certificate's password: this variable, else the fixture's default.
inline constexpr char VariavelSenhaCertificadoValidacao[] = "PDV_VALIDACAO_SENHA_CERTIFICADO";
inline constexpr char SenhaPadraoCertificadoValidacao[] = "parcela-vidros";
inline constexpr char ArquivoCenarioValidacao[] = "transportes-validacao.json";
inline constexpr char ArquivoLogTransportes[] = "transportes-validacao.log";
inline constexpr char CNPJEmitenteSintetico[] = "11222333000181";

// The executable's folder with a trailing separator. The forms taking
// `executavel` serve tests; the others use the running program.
QString DiretorioExecutavel();
QString DiretorioExecutavel(const QString& executavel);

// False for the variable absent, empty or "0"; "PDV_VALIDACAO_TRANSPORTES deve
// ser 0 ou 1" for any other value but "1"; for "1" the fixture is checked.
bool TransportesSimulados(BancoDados::TConexao* conexao, const QString& executavel);
// Raises the first failed condition: validation mode, connected, loopback
// server ("Transporte simulado exige conexao loopback"), database inside the
// executable's folder, synthetic marker, run identity, synthetic issuer MG,
// a terminal, every terminal in homologation.
void ValidarFixtureSimulada(BancoDados::TConexao* conexao, const QString& executavel);
QJsonObject CenarioValidacao(BancoDados::TConexao& conexao, const QString& executavel);
void RegistrarTransporteSimulado(BancoDados::TConexao& conexao, const QString& executavel, const QString& canal,
                                 const QString& documento, const QString& acao);
// The next scripted answer of the channel for the case (the last repeats), logged.
QString RespostaSimulada(BancoDados::TConexao& conexao, const QString& executavel, const QString& canal,
                         const QString& documento);

// The fixture port of the NFC-e validation gateway over these functions.
class TFixtureValidacaoTransportes final : public Fiscal::IFixtureValidacaoFiscal {
public:
    TFixtureValidacaoTransportes(std::shared_ptr<BancoDados::TConexao> conexao, QString executavel);
    void ValidarFixtureSimulada() override;
    QString RespostaSimulada(const QString& canal, const QString& documento) override;
    QString CNPJEmitenteSintetico() const override;
    QString PastaExecutavel() const override;
    QByteArray SenhaCertificadoValidacao() const override;

private:
    std::shared_ptr<BancoDados::TConexao> FConexao;
    QString FExecutavel;
};

} // namespace Kestro::PDV::Pagamentos

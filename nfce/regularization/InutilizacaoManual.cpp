/*
 * Carries a request to void a range of numbers from its normalised, signed form to the recorded
 * answer of a send. Retomar settles open attempts and late answers first, prepares the XML if the
 * request is still SOLICITADO, then hands over to Executar for one send. Executar records the
 * attempt in the register before transmitting and concludes it afterwards, even when the
 * transmission throws. The register holds all state between runs, so the request is loaded again
 * rather than carried over.
 */
#include "nfce/regularization/InutilizacaoManual.h"

#include <QUuid>

#include "foundation/core/Hash.h"
#include "foundation/core/PontoFalha.h"
#include "nfce/regularization/internal/Regularizacao.h"

namespace Kestro::PDV::Fiscal {

namespace EM = EstadoInutilizacaoManual;

namespace {

// TRANSMITINDO and DESCONHECIDO are not final: the outcome is still open.
bool Final(const QString& estado) {
    return estado == EM::Homologado || estado == EM::Rejeitado || estado == EM::Arquivado;
}

} // namespace

// Works on a copy and leaves the object as it was, so Validar and Assinatura each normalise for
// themselves.
TPedidoInutilizacaoManual TPedidoInutilizacaoManual::Normalizado() const {
    TPedidoInutilizacaoManual p = *this;
    QString id = ID.trimmed();
    // 38 characters are the 36 of the GUID plus two braces, which are removed here and put back
    // for the parser.
    if (id.size() == 38 && id.startsWith(u'{') && id.endsWith(u'}'))
        id = id.mid(1, 36);
    const QUuid uuid(u'{' + id + u'}');
    // The length test holds the input to the hyphenated form; the all-zero GUID is refused as
    // null.
    if (id.size() != 36 || uuid.isNull())
        throw EArgumentException(QStringLiteral("Identificacao da inutilizacao invalida"));
    p.ID = uuid.toString(QUuid::WithoutBraces).toUpper();
    p.CNPJ = CNPJ.trimmed();
    p.UF = UF.trimmed().toUpper();
    p.Faixa.Justificativa = Faixa.Justificativa.trimmed();
    return p;
}

void TPedidoInutilizacaoManual::Validar(const QDateTime& data) const {
    const TPedidoInutilizacaoManual p = Normalizado();
    if (p.CNPJ.size() != 14 || (p.Ambiente != 1 && p.Ambiente != 2) || p.Terminal <= 0 || p.Operador <= 0)
        throw EArgumentException(QStringLiteral("Contexto da inutilizacao manual invalido"));
    // Compares with the plain digits because QChar::isDigit would also accept digits of other
    // scripts.
    for (const QChar c : p.CNPJ)
        if (c < u'0' || c > u'9')
            throw EArgumentException(QStringLiteral("CNPJ invalido"));
    p.Faixa.Validar(p.UF, data);
}

// Spaces around the fields, letter case in ID and UF, and braces do not alter the result, because
// the request is normalised first. The order of the fields and the fixed text do.
QString TPedidoInutilizacaoManual::Assinatura() const {
    const TPedidoInutilizacaoManual p = Normalizado();
    // Each arg fills the lowest marker left. The justification goes in last, so a percent sign
    // followed by a digit in its text is not taken for a marker.
    const QString json =
        QStringLiteral("{\"versao\":1,\"id\":%1,\"cnpj\":%2,\"uf\":%3,\"ambiente\":%4,\"modelo\":65,"
                       "\"terminal\":%5,\"operador\":%6,\"ano\":%7,\"serie\":%8,\"inicio\":%9,"
                       "\"fim\":%10,\"justificativa\":%11}")
            .arg(TextoJSONInutilizacao(p.ID), TextoJSONInutilizacao(p.CNPJ), TextoJSONInutilizacao(p.UF))
            .arg(p.Ambiente)
            .arg(p.Terminal)
            .arg(p.Operador)
            .arg(p.Faixa.Ano)
            .arg(p.Faixa.Serie)
            .arg(p.Faixa.NumeroInicial)
            .arg(p.Faixa.NumeroFinal)
            .arg(TextoJSONInutilizacao(p.Faixa.Justificativa));
    return Sha256Hex(json.toUtf8());
}

TProcessadorInutilizacaoManual::TProcessadorInutilizacaoManual(std::shared_ptr<IRegistroInutilizacaoManual> registro,
                                                               std::shared_ptr<IGatewayInutilizacaoManual> gateway)
    : FRegistro(std::move(registro)), FGateway(std::move(gateway)) {
    if (!FRegistro)
        throw EArgumentNilException(QStringLiteral("Registro"));
    if (!FGateway)
        throw EArgumentNilException(QStringLiteral("Gateway"));
}

TInutilizacaoManual TProcessadorInutilizacaoManual::Executar(const QString& id, const QString& tentativa) {
    const TInutilizacaoManual pedido = FRegistro->Carregar(id);
    // Runs before the attempt is recorded, so a refusal here leaves no open attempt behind.
    if (pedido.Estado == EM::Preparado || pedido.Estado == EM::Desconhecido)
        FGateway->Validar(pedido);
    // The register did not grant the send: nothing is transmitted and the request is returned as
    // it stands.
    if (!FRegistro->IniciarEnvio(id, tentativa, SegundosEnvio))
        return FRegistro->Carregar(id);
    PontoFalha("inutilizacao_manual.tentativa_gravada");
    const TInutilizacaoManual enviado = FRegistro->Carregar(id);
    TRetornoInutilizacaoNFCe retorno;
    try {
        retorno = FGateway->Transmitir(enviado);
    } catch (const std::exception& e) {
        // A failure becomes an empty answer carrying only the message, so the attempt is still
        // concluded below instead of staying open.
        retorno = {};
        retorno.Mensagem = TextoFalha(e);
    }
    PontoFalha("inutilizacao_manual.retorno_recebido");
    return FRegistro->ConcluirEnvio(id, tentativa, retorno);
}

TCoordenadorInutilizacaoManual::TCoordenadorInutilizacaoManual(
    std::shared_ptr<IRegistroInutilizacaoManual> registro, std::shared_ptr<IGatewayInutilizacaoManual> gateway,
    std::shared_ptr<ILeitorRetornoInutilizacaoManual> leitor, std::shared_ptr<IPreparadorInutilizacaoManual> preparador,
    std::shared_ptr<IValidadorInutilizacaoManual> validador, TContextoInutilizacaoManual contexto,
    std::function<QString()> gerarIdentidade, std::function<void(const TPedidoInutilizacaoManual&)> antesPreparar)
    : FRegistro(std::move(registro)), FGateway(std::move(gateway)), FLeitor(std::move(leitor)),
      FPreparador(std::move(preparador)), FValidador(std::move(validador)), FContexto(std::move(contexto)),
      FGerarIdentidade(std::move(gerarIdentidade)), FAntesPreparar(std::move(antesPreparar)) {
    // Tests the members, since the parameters have already been moved from. FAntesPreparar is left
    // out because it is optional.
    if (!FRegistro || !FGateway || !FLeitor || !FPreparador || !FValidador)
        throw EArgumentNilException(QStringLiteral("Portas da inutilizacao manual"));
    // Retomar compares these texts exactly with the request's, so stray spaces or a lower-case UF
    // would make it refuse a matching request.
    FContexto.CNPJ = FContexto.CNPJ.trimmed();
    FContexto.UF = FContexto.UF.trimmed().toUpper();
    if (FContexto.Terminal <= 0 || (FContexto.Ambiente != 1 && FContexto.Ambiente != 2) || FContexto.CNPJ.size() != 14 ||
        FContexto.UF.size() != 2)
        throw EArgumentException(QStringLiteral("Contexto da inutilizacao manual invalido"));
    if (!FGerarIdentidade)
        throw EArgumentNilException(QStringLiteral("GerarIdentidade"));
}

TInutilizacaoManual TCoordenadorInutilizacaoManual::Retomar(const QString& id) {
    TInutilizacaoManual pedido = FRegistro->Carregar(id);
    if (pedido.Pedido.Terminal != FContexto.Terminal)
        throw EInvalidOpException(QStringLiteral("Pedido pertence a outro terminal"));
    // Comes before the establishment check, so a finished request can still be read after the
    // configuration has changed.
    if (Final(pedido.Estado))
        return pedido;
    if (pedido.Pedido.CNPJ != FContexto.CNPJ || pedido.Pedido.UF != FContexto.UF ||
        pedido.Pedido.Ambiente != FContexto.Ambiente)
        throw EInvalidOpException(
            QStringLiteral("Pedido pertence a outro estabelecimento ou ambiente fiscal. Confira a configuracao."));
    const QList<TTentativaInutilizacaoManual> tentativas = FRegistro->ListarTentativas(id);
    // Attempts left open by earlier runs are settled before anything new is sent; sending first
    // could put two sends of one request in flight.
    for (const TTentativaInutilizacaoManual& t : tentativas) {
        if (t.ConcluidaEm.isValid())
            continue;
        pedido = FRegistro->RecuperarEnvio(id, t.ID);
        if (pedido.Estado == EM::Transmitindo)
            return pedido; // another send is under way
    }
    // An answer that arrived late may already decide the request, in which case no further send is
    // made.
    for (const TTentativaInutilizacaoManual& t : tentativas) {
        if (!t.TemRetornoTardio || t.TardioAplicado)
            continue;
        pedido = FRegistro->ReconciliarRetornoTardio(id, t.ID, *FLeitor);
        if (Final(pedido.Estado))
            return pedido;
    }
    // Only a request not yet prepared gets an XML; in other states the stored one is kept and sent
    // again.
    if (pedido.Estado == EM::Solicitado) {
        if (FAntesPreparar)
            FAntesPreparar(pedido.Pedido);
        pedido = FRegistro->Preparar(id, FPreparador->Preparar(pedido.Pedido), *FValidador);
    }
    // A fresh identifier for each run keeps this send apart from the attempts settled above.
    return TProcessadorInutilizacaoManual(FRegistro, FGateway).Executar(id, FGerarIdentidade());
}

} // namespace Kestro::PDV::Fiscal

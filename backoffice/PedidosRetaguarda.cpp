/*
 * Copies finalised back-office orders into local DAVs and lists the released ones.
 * CarregarPedidosRetaguarda collects the candidate ids, then ImportarPedido locks and rechecks one
 * order at a time, has GravarDAV write the local copy and marks the order as synchronised. The two
 * databases commit separately, the local one first, so an interruption in between leaves a
 * complete DAV with an unmarked order. The next run recognises that case and only marks the order.
 */
#include "backoffice/PedidosRetaguarda.h"

#include "foundation/core/PontoFalha.h"
#include "foundation/database/Transacao.h"
#include "foundation/startup/DadosTerminal.h"
#include "foundation/tablecontrol/ControleInclusaoExclusao.h"
#include "sale/origens/OrigensComerciais.h"

namespace Kestro::PDV::Retaguarda {

using BancoDados::TConexao;
using BancoDados::TRegistro;
using BancoDados::TTransacao;
using BancoDados::TValor;
using Infraestrutura::EDatabaseError;

// Applies the same conditions as the query in CarregarPedidosRetaguarda, so the two must be
// changed together. Surrounding spaces are ignored, but case is not: "F " passes and "f" does not.
bool PedidoElegivelDAV(const QString& situacao, const QString& sincronizado, int ifCupomFiscal) {
    return situacao.trimmed() == QLatin1String("F") && sincronizado.trimmed() == QLatin1String("N") &&
           ifCupomFiscal == 0;
}

QString CodigoAliquotaImportada(const QString& codigo) {
    const QString t = codigo.trimmed();
    if (t.isEmpty()) return t;
    const QChar c = t.at(0).toUpper();
    if (c == u'F' || c == u'I' || c == u'N') return QString(2, c);
    return t;
}

// The whole code must be T or S, in either case; "T1" carries no value.
bool AliquotaComValor(const QString& tipo) {
    const QString t = tipo.trimmed().toUpper();
    return t == QLatin1String("T") || t == QLatin1String("S");
}

// lerValor is called only for a code that carries a value, so for the others the source field is
// not read and Valor keeps its default.
TAliquotaProdutoImportada CriarAliquotaProdutoImportada(const QString& codigo, const std::function<double()>& lerValor) {
    TAliquotaProdutoImportada a;
    a.Tipo = CodigoAliquotaImportada(codigo.trimmed());
    if (AliquotaComValor(codigo.trimmed()) && lerValor) a.Valor = lerValor();
    return a;
}

TRTCCadastroProdutoImportado NormalizarCadastroRTCImportado(const TRTCCadastroProdutoImportado& cadastro) {
    TRTCCadastroProdutoImportado r = cadastro;
    // A blank classification replaces all four fields, including rates that were already filled
    // in. With a classification present, the record is returned unchanged.
    if (r.Classificacao.trimmed().isEmpty()) {
        r.Classificacao = QStringLiteral("000001");
        r.CBS = 0.9;
        r.IBSMunicipal = 0;
        r.IBSUF = 0.1;
    }
    return r;
}

namespace {

QString Txt(const TRegistro& r, const char* c) {
    const QString n = QString::fromLatin1(c);
    return r.Nulo(n) ? QString() : r.Texto(n);
}

// Writes header and items in one local transaction, confirmed only at the end, so a DAV is not
// left with part of its items.
void GravarDAV(TConexao& local, int pedido, const TRegistro& cab, const QList<TRegistro>& itens,
               const Fiscal::TControleInEx* controle) {
    TTransacao tx = local.IniciarTransacao();
    if (tx.ConsultarRegistro(QStringLiteral("select 1 from TB_DAV where ID_DAV = :ID"), {{QStringLiteral("ID"), pedido}})) {
        // An existing DAV with at least one item is taken as already copied and is not refreshed
        // from the order; returning normally lets the caller mark it. One without items throws,
        // and the order stays unmarked.
        if (tx.ConsultarRegistro(QStringLiteral("select first 1 1 from TB_DAV_ITEM where ID_DAV = :ID"),
                                 {{QStringLiteral("ID"), pedido}})) {
            tx.Confirmar();  // copied by an earlier run that did not mark the order
            return;
        }
        throw EDatabaseError(
            QStringLiteral("O DAV %1 existente esta sem itens. Confira a carga antes de repetir.").arg(pedido));
    }
    // The DAV enters as 'L', the state AbrirDAVsLiberados asks for. Notes are cut to 300
    // characters.
    tx.Executar(QStringLiteral("insert into TB_DAV (ID_DAV, SITUACAO, IMPRESSO, VL_DESCONTO, VL_ACRESCIMO, DT_CADASTRO,"
                               " ID_CLIENTE, ID_VENDEDOR, VL_TOTAL, OBSERVACOES)"
                               " values (:ID, 'L', 'N', 0, 0, :DT, :CLI, :VEND, :TOTAL, :OBS)"),
                {{QStringLiteral("ID"), pedido},
                 {QStringLiteral("DT"), cab.Valor("DT_CADASTRO")},
                 {QStringLiteral("CLI"), cab.Valor("ID_CLIENTE")},
                 {QStringLiteral("VEND"), cab.Valor("ID_USUARIO")},
                 {QStringLiteral("TOTAL"), cab.Valor("VL_PEDIDO")},
                 {QStringLiteral("OBS"), Txt(cab, "OBSERVACAO").left(300)}});
    for (const TRegistro& i : itens) {
        const QString tipo = Txt(i, "IMPOSTO_TIPO");
        // Items take their date from the order header. The rate is copied only for types T and S;
        // for "FF", for example, a zero amount is stored whatever the order holds.
        tx.Executar(QStringLiteral("insert into TB_DAV_ITEM (ID_DAV, ID_ITEM, ID_PRODUTO, DT_INCLUSAO, QUANTIDADE,"
                                   " UNIDADE, VL_UNITARIO, VL_DESCONTO, VL_ACRESCIMO, ALIQUOTA_INDICE, ALIQUOTA_TIPO,"
                                   " ALIQUOTA_VALOR, CANCELADO) values (:ID, :ITEM, :PROD, :DT, :QT, :UN, :VU, :VD,"
                                   " 0, 0, :AT, :AV, :CANC)"),
                    {{QStringLiteral("ID"), pedido},
                     {QStringLiteral("ITEM"), i.Valor("ID_PEDIDOITEM")},
                     {QStringLiteral("PROD"), i.Valor("ID_PRODUTO")},
                     {QStringLiteral("DT"), cab.Valor("DT_CADASTRO")},
                     {QStringLiteral("QT"), i.Valor("QT_PEDIDA")},
                     {QStringLiteral("UN"), i.Valor("ID_UNIDADE")},
                     {QStringLiteral("VU"), i.Valor("VL_UNITARIO")},
                     {QStringLiteral("VD"), i.Valor("VL_DESCONTO")},
                     {QStringLiteral("AT"), CodigoAliquotaImportada(tipo)},
                     {QStringLiteral("AV"), AliquotaComValor(tipo) ? i.Valor("IMPOSTO_ALIQUOTA").ComoMoeda() : Currency()},
                     {QStringLiteral("CANC"), i.Valor("CANCELADO")}});
    }
    // Throws before the confirmation, so the header inserted above is not kept without items.
    if (itens.isEmpty())
        throw EDatabaseError(QStringLiteral("O pedido %1 esta sem itens para carregar no DAV.").arg(pedido));
    if (controle) {
        // The counts are recorded through the same transaction as the rows they count, one header
        // and itens.size() items.
        controle->RegistrarInclusoes(tx, QStringLiteral("TB_DAV"), 1);
        controle->RegistrarInclusoes(tx, QStringLiteral("TB_DAV_ITEM"), itens.size());
    }
    tx.Confirmar();
}

// Keeps the back-office transaction open around the whole local copy, so the order remains locked
// until it is marked.
void ImportarPedido(TConexao& local, TConexao& retaguarda, int pedido, const Fiscal::TControleInEx* controle) {
    TTransacao tx = retaguarda.IniciarTransacao();
    const auto r = tx.ConsultarRegistro(QStringLiteral("select * from TB_PEDIDO where ID_PEDIDO = :ID with lock"),
                                        {{QStringLiteral("ID"), pedido}});
    // The order may have changed since its id was listed, so it is judged again under the lock.
    // One that no longer qualifies is skipped without an error; a null IF_CUPOMFISCAL counts as 0.
    if (!r || !PedidoElegivelDAV(Txt(*r, "SITUACAO"), Txt(*r, "SINCRONIZADO"),
                                 r->Nulo("IF_CUPOMFISCAL") ? 0 : r->Inteiro("IF_CUPOMFISCAL"))) {
        tx.Desfazer();
        return;
    }
    const auto cab = tx.ConsultarRegistro(QStringLiteral("select * from VW_PEDIDO where ID_PEDIDO = :ID"),
                                          {{QStringLiteral("ID"), pedido}});
    if (!cab) throw EDatabaseError(QStringLiteral("Nao foi possivel ler o pedido %1.").arg(pedido));
    QList<TRegistro> itens;
    {
        BancoDados::TResultado c =
            tx.Consultar(QStringLiteral("select ID_PEDIDOITEM, ID_PRODUTO, QT_PEDIDA, ID_UNIDADE, VL_UNITARIO,"
                                        " VL_DESCONTO, IMPOSTO_TIPO, IMPOSTO_ALIQUOTA, CANCELADO from TB_PEDIDOITEM"
                                        " where ID_PEDIDO = :ID order by ID_PEDIDOITEM"),
                         {{QStringLiteral("ID"), pedido}});
        while (c.Proximo()) itens.append(c.Registro());
    }
    // Must come before the mark: were the order marked first and the local write then lost, no
    // later run would select it again.
    GravarDAV(local, pedido, *cab, itens, controle);
    PontoFalha("retaguarda.dav_gravado");
    tx.Executar(QStringLiteral("update TB_PEDIDO set SINCRONIZADO = 'S' where ID_PEDIDO = :ID"),
                {{QStringLiteral("ID"), pedido}});
    tx.Confirmar();
    PontoFalha("retaguarda.pedido_sincronizado");
}

} // namespace

void CarregarPedidosRetaguarda(TConexao* local, TConexao* retaguarda, const Fiscal::TControleInEx* controle) {
    // Separate connections are needed because a transaction is open on both at once during the
    // copy.
    if (!local || !retaguarda || local == retaguarda)
        throw EArgumentException(QStringLiteral("A carga de DAV exige conexoes local e retaguarda independentes."));
    if (local->EmTransacao() || retaguarda->EmTransacao())
        throw EInvalidOpException(QStringLiteral("A carga de DAV exige conexoes sem transacao ativa."));
    // The ids are gathered first so that the read transaction has ended before ImportarPedido
    // begins its own on the same connection.
    QList<int> ids;
    {
        TTransacao tx = retaguarda->IniciarTransacao(BancoDados::TOpcoesTransacao::Leitura());
        BancoDados::TResultado c = tx.Consultar(
            QStringLiteral("select ID_PEDIDO from TB_PEDIDO where SITUACAO = 'F' and SINCRONIZADO = 'N'"
                           " and coalesce(IF_CUPOMFISCAL, 0) = 0 order by ID_PEDIDO"));
        while (c.Proximo()) ids.append(c.Inteiro("ID_PEDIDO"));
        c.Fechar();
        tx.Confirmar();
    }
    // An exception stops the loop; orders already copied stay confirmed, and the rest are selected
    // again by the next run.
    for (int id : ids)
        ImportarPedido(*local, *retaguarda, id, controle);
}

void AtualizarPedidosDAV(bool integracaoRetaguarda, const BancoDados::TParametrosConexao& local,
                         const BancoDados::TParametrosConexao& retaguarda, const Fiscal::TControleInEx* controle) {
    // Without integration no connection is opened, and AbrirDAVsLiberados simply lists what is
    // already stored locally.
    if (!integracaoRetaguarda) return;
    TConexao l(local);
    TConexao r(retaguarda);
    l.Abrir();
    r.Abrir();
    CarregarPedidosRetaguarda(&l, &r, controle);
}

QList<TRegistro> AbrirDAVsLiberados(bool integracaoRetaguarda, const BancoDados::TParametrosConexao& local,
                                    const BancoDados::TParametrosConexao& retaguarda, const QDate& inicio,
                                    const QDate& fim, const Fiscal::TControleInEx* controle) {
    // A failed load prevents the listing altogether: the error is raised again with a message for
    // the DAV screen, and no partial list is returned.
    try {
        AtualizarPedidosDAV(integracaoRetaguarda, local, retaguarda, controle);
    } catch (const Exception& e) {
        throw EDatabaseError(QStringLiteral("Ocorreu o seguinte erro durante a abertura do DAV: %1").arg(e.Mensagem()));
    }
    TConexao l(local);
    l.Abrir();
    return Vendas::DAV_Abrir(l, inicio, fim, Vendas::TDAVSituacao::davLiberado);
}

} // namespace Kestro::PDV::Retaguarda

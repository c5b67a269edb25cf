/*
 * Answers three read-only queries of the REST service: the sales of one ticket, the sales issued
 * between two dates, and the stored XML of one fiscal key. The two sales queries share one
 * builder, which reads the coupons of TB_CUPOM inside a transaction, closes it, and then fills
 * each coupon's items and payments from the sale store over the same connection. The handlers
 * check the path parameters before they open a connection, and turn an empty result into a 404.
 * Bad dates and incomplete fiscal documents leave as exceptions, which nothing here catches.
 */
#include "webservice/ConsultasVenda.h"

#include <memory>

#include "foundation/core/Excecao.h"
#include "sale/ServicoVendas.h"
#include "sale/store/ArmazenamentoVendaFireDAC.h"

namespace Kestro::PDV::IntegracaoWS {

namespace {

// The DFE_STATUS values with which a coupon that has a ticket carries its XML; with any other, it
// does so only when marked offline.
constexpr int StatusAutorizado = 100, StatusForaPrazo = 150;
// TB_CUPOM.CEGID_TICKET and DFE_CHAVE: a longer path value is stored nowhere.
constexpr qsizetype TamanhoPedido = 50, TamanhoChave = 44;

// Items not cancelled and payments approved or cancelled of the sale that
// projects the coupon; a coupon without one keeps empty lists.
void LerDetalhesVendaIntegrada(const std::shared_ptr<BancoDados::TConexao>& conexao, int ecf, const QDateTime& emissao,
                               TVenda& v) {
    QString id;
    {
        // The block closes the result and the transaction before the sale service is given the
        // same connection; only the id outlives it.
        BancoDados::TTransacao tx = conexao->IniciarTransacao();
        // The sale is found by the coupon's ECF number and exact issue time, date alone not being
        // enough. With no ordering, which row comes back is undefined should two share the pair.
        BancoDados::TResultado r = tx.Consultar(
            QStringLiteral("select first 1 ID from TB_PDV_VENDA where LEGADO_ECF = :E and LEGADO_EMISSAO = :D"),
            {{QStringLiteral("E"), ecf}, {QStringLiteral("D"), emissao}});
        if (r.Proximo()) id = r.Texto(0);
    }
    if (id.isEmpty()) return;
    const Vendas::TServicoVendas servico(std::make_shared<Vendas::TArmazenamentoVendaFireDAC>(conexao));
    const Vendas::TDadosVenda dados = servico.Recuperar(id);
    for (const Vendas::TItemVenda& i : dados.Itens) {
        if (i.Cancelado) continue;
        TVendaItem item;
        item.ID_PRODUTO = i.IDProduto;
        item.DESCRICAO = i.Descricao;
        item.UNIDADE = i.Unidade;
        item.VendaQuantidade = i.Quantidade;
        item.VL_UNITARIO = i.Unitario;
        item.VendaDesconto = i.DescontoTotal();
        item.VendaAcrescimo = i.AcrescimoTotal();
        v.Itens.push_back(item);
    }
    for (const Vendas::TPagamentoVenda& p : dados.Pagamentos) {
        if (p.Estado != Vendas::TEstadoPagamento::epAprovado && p.Estado != Vendas::TEstadoPagamento::epCancelado)
            continue;
        TVendaPagamento pagamento;
        pagamento.ID_FINALIZADORA = p.IDFinalizadora;
        pagamento.ValorPago = p.Valor;
        v.Pagamentos.push_back(pagamento);
    }
}

// `filtro` is joined to the statement as it stands, so callers pass fixed text with named
// parameters and put the request's values in `parametros`. A coupon that fails the fiscal checks
// throws and the whole query fails: no partial list is returned.
std::vector<TVenda> MontarVendasDoCupom(const std::shared_ptr<BancoDados::TConexao>& conexao, bool usaNFCe,
                                        const QString& filtro, BancoDados::TListaParametros parametros) {
    std::vector<TVenda> vendas;
    // What the second pass needs to find each coupon's sale, kept apart from TVenda because
    // DtEmissao is left unset there when the column is null.
    struct TChaveLegada {
        int Ecf;
        QDateTime Emissao;
    };
    std::vector<TChaveLegada> chaves;
    {
        BancoDados::TTransacao tx = conexao->IniciarTransacao();
        BancoDados::TResultado r =
            tx.Consultar(QStringLiteral("select * from TB_CUPOM where ") + filtro, std::move(parametros));
        while (r.Proximo()) {
            TVenda v;
            v.IDVenda = r.Texto("CEGID_TICKET");
            // Trimmed so that a value padded with blanks, such as "S  ", still counts as
            // cancelled.
            v.Cancelado = r.Texto("CANCELADO").trimmed() == u"S";
            v.ValorSubtotal = r.Moeda("VL_SUBTOTAL");
            v.ValorDesconto = r.Moeda("VL_DESCONTO");
            v.ValorAcrescimo = r.Moeda("VL_ACRESCIMO");
            v.ValorTotal = r.Moeda("VL_TOTAL");
            v.ValorPago = r.Moeda("VL_PAGO");
            v.ValorTroco = r.Moeda("VL_TROCO");
            v.ECF.Sequencial = r.Inteiro("ECF");
            v.ECF.COO_Cupom = r.Inteiro("COO");
            v.ECF.CCF_Cupom = r.Inteiro("CCF");
            // The column gives a date alone; midnight completes it for the QDateTime field.
            if (!r.Nulo("DT_MOVIMENTO")) v.ECF.DtFiscal = QDateTime(r.Data("DT_MOVIMENTO"), QTime(0, 0));
            const QDateTime emissao = r.DataHora("DT_EMISSAO");
            if (!r.Nulo("DT_EMISSAO")) v.ECF.DtEmissao = emissao;
            v.ECF.NumCRZ = r.Inteiro("CRZ");
            v.ECF.NumCRO = r.Inteiro("CRO");
            v.Cliente.NOME = r.Texto("NOME");
            v.Cliente.CPF_CNPJ = r.Texto("CPF_CNPJ");
            v.Cliente.ENDERECO = r.Texto("ENDERECO");
            v.Cliente.COMPLEMENTO = r.Texto("COMPLEMENTO");
            v.Cliente.BAIRRO = r.Texto("BAIRRO");
            v.Cliente.CIDADE = r.Texto("CIDADE");
            v.Cliente.UF = r.Texto("UF");
            v.Cliente.CEP = r.Texto("CEP");
            v.NFCe.Serie = r.Inteiro("DFE_SERIE");
            v.NFCe.Numero = r.Inteiro("DFE_NUMERO");
            v.NFCe.Offline = r.Texto("DFE_NFCE_OFFLINE").trimmed() == u"S";
            v.NFCe.Protocolo = r.Texto("DFE_PROTOCOLO");
            if (!r.Nulo("DFE_DTHRPROTOCOLO")) v.NFCe.DtHrProtocolo = r.DataHora("DFE_DTHRPROTOCOLO");
            v.NFCe.CStat = r.Inteiro("DFE_STATUS");
            v.NFCe.XMotivo = r.Texto("DFE_STATUS_MSG");
            v.NFCe.Chave = r.Texto("DFE_CHAVE");
            v.NFCe.NumeroSerieSAT = r.Texto("DFE_NUM_SERIE_SAT");
            // A REST sale's XML travels only once authorised (or offline).
            if (v.IDVenda.isEmpty() || v.NFCe.CStat == StatusAutorizado || v.NFCe.CStat == StatusForaPrazo ||
                v.NFCe.Offline)
                v.NFCe.XML = XMLEmBase64(r.Texto("DFE_XML").toUtf8(), TFormaBase64::UmaLinha);
            // A coupon without a ticket must hold a complete document when NFC-e is in use. Series
            // 0, number 15 and a filled key pass this first test; number 0 or a blank key throws.
            // Coupons with a ticket skip both tests, so they are returned even while their
            // document is pending.
            if (usaNFCe && v.IDVenda.isEmpty()) {
                // Series 0 is a document issued before each terminal took its own series.
                if (v.NFCe.Serie < 0 || v.NFCe.Numero < 1 || v.NFCe.Chave.trimmed().isEmpty())
                    throw Exception(QStringLiteral("Ocorreram erros durante a emissão da NFC-e"));
                // Reached with the document's numbers already accepted, so the stored status
                // message is what explains the failure.
                if (v.NFCe.CStat < 1)
                    throw Exception(QStringLiteral("Ocorreram erros durante a emissão da NFC-e: ") + v.NFCe.XMotivo);
            }
            // Pushed together with the coupon so that index i means the same sale in both lists,
            // and before `v` is moved from.
            chaves.push_back({v.ECF.Sequencial, emissao});
            vendas.push_back(std::move(v));
        }
    }
    // The sale store reads on the same connection, after the coupons' transaction.
    for (size_t i = 0; i < vendas.size(); ++i)
        LerDetalhesVendaIntegrada(conexao, chaves[i].Ecf, chaves[i].Emissao, vendas[i]);
    return vendas;
}

// The answer is an array even for a single sale.
TRespostaHTTP ResponderVendas(const std::vector<TVenda>& vendas) {
    if (vendas.empty()) return TRespostaHTTP::Mensagem(404, QStringLiteral("Venda não encontrada"));
    QJsonArray lista;
    for (const TVenda& v : vendas)
        lista.append(v.ParaJson());
    return TRespostaHTTP::Json(200, QJsonDocument(lista));
}

// A missing parameter reads as an empty string, which the date parser then rejects by its length.
QString Parametro(const TRequisicaoHTTP& req, qsizetype i) {
    return i < req.Parametros.size() ? req.Parametros.at(i) : QString();
}

} // namespace

// Takes exactly eight characters: "05032024" gives 5 March 2024. "31022024" converts to numbers
// but is no calendar date, so the last check throws. A sign passes the conversion too: "0101-001"
// gives year -1, which QDate accepts and `ano < 1` refuses.
QDate LerDataDDMMYYYY(const QString& texto) {
    if (texto.size() != 8)
        throw EConvertError(QStringLiteral("data informada \"%1\" invalida (formato valido ddmmyyyy)").arg(texto));
    bool okDia = false, okMes = false, okAno = false;
    const int dia = texto.mid(0, 2).toInt(&okDia), mes = texto.mid(2, 2).toInt(&okMes),
              ano = texto.mid(4, 4).toInt(&okAno);
    if (!okDia || !okMes || !okAno) throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(texto));
    const QDate data(ano, mes, dia);
    if (!data.isValid() || ano < 1) throw EConvertError(QStringLiteral("Invalid argument to date encode"));
    return data;
}

std::vector<TVenda> ConsultarVendasPedido(const std::shared_ptr<BancoDados::TConexao>& conexao, bool usaNFCe,
                                          const QString& idPreVenda) {
    return MontarVendasDoCupom(conexao, usaNFCe, QStringLiteral("CEGID_TICKET = :P"),
                               {{QStringLiteral("P"), idPreVenda}});
}

// Both ends are included. The cast drops the time of day, so a coupon issued at 23:59 on the final
// day is still found; an initial date after the final one matches nothing.
std::vector<TVenda> ConsultarVendasPeriodo(const std::shared_ptr<BancoDados::TConexao>& conexao, bool usaNFCe,
                                           const QDate& inicial, const QDate& final_) {
    return MontarVendasDoCupom(conexao, usaNFCe, QStringLiteral("cast(DT_EMISSAO as date) between :I and :F"),
                               {{QStringLiteral("I"), inicial}, {QStringLiteral("F"), final_}});
}

// No matching row gives an empty string, which the handler reports as not found.
QString ConsultarXMLFiscal(BancoDados::TConexao& conexao, const QString& chave) {
    BancoDados::TTransacao tx = conexao.IniciarTransacao();
    BancoDados::TResultado r = tx.Consultar(QStringLiteral("select first 1 DFE_XML from TB_CUPOM where DFE_CHAVE = :C"),
                                            {{QStringLiteral("C"), chave}});
    return r.Proximo() ? r.Texto(0) : QString();
}

TRespostaHTTP GetVendaPorIDHTTP(const TDependenciasConsultaVendas& d, const TRequisicaoHTTP& req) {
    // A ticket of 51 characters gets the usual 404 without a connection being opened; one of 50 is
    // looked up.
    if (Parametro(req, 0).size() > TamanhoPedido) return ResponderVendas({});
    // Shared because the sale store built for the details takes the connection as a shared_ptr.
    const auto conexao = std::make_shared<BancoDados::TConexao>(d.CriarConexao());
    return ResponderVendas(ConsultarVendasPedido(conexao, d.UsaNFCe(), Parametro(req, 0)));
}

TRespostaHTTP GetVendaPorPeriodoHTTP(const TDependenciasConsultaVendas& d, const TRequisicaoHTTP& req) {
    // Both dates are parsed before the connection is made, so a malformed one throws without
    // reaching the database.
    const QDate inicial = LerDataDDMMYYYY(Parametro(req, 0));
    const QDate final_ = LerDataDDMMYYYY(Parametro(req, 1));
    const auto conexao = std::make_shared<BancoDados::TConexao>(d.CriarConexao());
    return ResponderVendas(ConsultarVendasPeriodo(conexao, d.UsaNFCe(), inicial, final_));
}

TRespostaHTTP GetXMLCFeHTTP(const TDependenciasConsultaVendas& d, const TRequisicaoHTTP& req) {
    const QString chave = Parametro(req, 0);
    QString xml;
    // An overlong key leaves `xml` empty and falls into the same 404 as an unknown one.
    if (chave.size() <= TamanhoChave) {
        BancoDados::TConexao conexao = d.CriarConexao();
        xml = ConsultarXMLFiscal(conexao, chave);
    }
    if (xml.isEmpty())
        return TRespostaHTTP::Mensagem(
            404, QStringLiteral("XML para a chave \"%1\" não encontrado na base de dados.").arg(chave));
    // The XML goes out as plain UTF-8 here, whereas the sales' JSON carries it in Base64.
    return {200, QByteArrayLiteral("application/xml"), xml.toUtf8(), {}};
}

} // namespace Kestro::PDV::IntegracaoWS
